#pragma once

#include <QString>

// Where the selected message is drawn.
class MessageDisplay {
public:
    virtual ~MessageDisplay() = default;
    virtual void DrawMessage(const QString& text) = 0;
};
