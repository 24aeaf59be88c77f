#pragma once

#include "platform/MapAutomation.h"

// The system's automation: late-bound COM on Windows; elsewhere there are no map programs, and no
// class can be created.
class SystemMapAutomation final : public MapAutomation {
public:
    SystemMapAutomation();
    ~SystemMapAutomation() override;
    std::unique_ptr<MapObject> create(const QString& classId) override;
    void postClose(qint64 windowHandle) override;

private:
    bool comStarted_ = false;
};
