#pragma once

// Ends the program at once, without the shutdown sequence: nothing is stored.
class ProgramEnd {
public:
    virtual ~ProgramEnd() = default;
    virtual void endNow() = 0;
};

class ImmediateProgramEnd final : public ProgramEnd {
public:
    [[noreturn]] void endNow() override;
};
