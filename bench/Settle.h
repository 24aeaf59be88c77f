#pragma once

#include "card/CardCommandQueue.h"

#include <QCoreApplication>

// Takes in what the card queue reports until every sequence asked for has ended and been reported.
inline void settle(CardCommandQueue& queue) {
    while (queue.pending() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}
