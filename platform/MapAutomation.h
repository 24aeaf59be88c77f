#pragma once

#include "platform/MapObject.h"

#include <QString>
#include <memory>

// Reaches the map programs through their automation classes.
class MapAutomation {
public:
    virtual ~MapAutomation() = default;
    // A new instance of the class with this programmatic identifier; nothing when it cannot be made
    // (no such program installed).
    virtual std::unique_ptr<MapObject> create(const QString& classId) = 0;
    // Asks the window with this handle to close (WM_CLOSE); a window that is gone is no error.
    virtual void postClose(qint64 windowHandle) = 0;
};
