#pragma once

#include "platform/Sound.h"

#include <QMetaObject>

// A sound that plays nothing and ends from the event loop, as the system's player does.
struct NoSound final : Sound {
    void playWaveFile(const QString&, QObject* context, Ended ended) override {
        QMetaObject::invokeMethod(
            context, [ended] { ended(Outcome::Silent); }, Qt::QueuedConnection);
    }
};
