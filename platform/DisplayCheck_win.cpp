#include "platform/DisplayCheck.h"

// The desktop is always there.
bool noDisplay() {
    return false;
}
