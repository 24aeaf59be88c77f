#include "platform/TerminationSignals.h"

// Windows ends a window program through its windows (the session's end closes them), which runs the
// shutdown already: no signals to turn into requests.

struct TerminationSignals::Pipe {};

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {}
TerminationSignals::~TerminationSignals() = default;
