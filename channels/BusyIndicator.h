#pragma once

// Shows that the program is busy while the card carries out commands (the window is blocked then).
class BusyIndicator {
public:
    virtual ~BusyIndicator() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
};

// Shows the busy indicator for the life of the scope; no indicator, no effect.
class BusyScope final {
public:
    explicit BusyScope(BusyIndicator* indicator) : indicator_(indicator) {
        if (indicator_)
            indicator_->begin();
    }
    ~BusyScope() {
        if (indicator_)
            indicator_->end();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    BusyIndicator* indicator_;
};
