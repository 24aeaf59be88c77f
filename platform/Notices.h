#pragma once

#include "platform/Prompts.h"

#include <QString>

// Boxes that report and never wait for an answer: notify() returns at once and the box stays on
// screen until the user closes it, so nothing that runs unattended (the mail queue above all) is
// held by a box nobody has seen yet. While a box is on screen, a notice with the same text and
// caption opens no second box: the one on screen counts it instead.
class Notices {
public:
    virtual ~Notices() = default;
    virtual void notify(const QString& text, const QString& caption, Prompts::Icon icon) = 0;
};
