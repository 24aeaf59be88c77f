/*
 * Judges from three environment variables whether a display is missing; an empty one counts as
 * unset.
 */
#include "platform/DisplayCheck.h"

#include <QtGlobal>

bool noDisplay() {
#ifdef __APPLE__
    return false; // the desktop is always there
#else
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
           qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#endif
}
