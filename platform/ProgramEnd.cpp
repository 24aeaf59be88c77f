#include "platform/ProgramEnd.h"

#include <cstdlib>

// The two early ends (second instance, card volume missing) leave without running any shutdown
// handler, so no setting reaches the store.
void ImmediateProgramEnd::endNow() { std::_Exit(EXIT_SUCCESS); }
