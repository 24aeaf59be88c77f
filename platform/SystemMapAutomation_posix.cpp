#include "platform/SystemMapAutomation.h"

SystemMapAutomation::SystemMapAutomation() = default;
SystemMapAutomation::~SystemMapAutomation() = default;

// No map program has an automation class here.
std::unique_ptr<MapObject> SystemMapAutomation::create(const QString&) {
    return nullptr;
}

void SystemMapAutomation::postClose(qint64) {
}
