#pragma once

#include "platform/VolumeLabels.h"

#include <QString>
#include <optional>

// The drives as the message store sees them, counting how often it reads the card's file.
class CountingLabels final : public VolumeLabels {
public:
    explicit CountingLabels(const VolumeLabels& inner) : inner_(inner) {}
    std::optional<QString> label(char letter) const override { return inner_.label(letter); }
    QString rootPath(char letter) const override {
        ++readings;
        return inner_.rootPath(letter);
    }
    mutable int readings = 0;

private:
    const VolumeLabels& inner_;
};
