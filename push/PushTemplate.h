#pragma once

#include "push/PageFields.h"

#include <QString>

// The templates of a rule (a webhook's body, an MQTT topic, a command's arguments): each "{name}" of
// a page field is replaced by the field; any other text in braces stays as it is. The values are put
// in once, never read again as template text, so a page that holds "{text}" stays what it says.
namespace pushtemplate {

enum class Escape {
    None, // a command's argument: the value as it is (no shell ever reads it)
    Json, // inside a JSON string: quotes, backslashes and control characters escaped
    Topic // an MQTT topic level: "/", "+", "#" and NUL become "_", so a page cannot change the topic's levels
};

QString fill(const QString& text, const PageFields& page, Escape escape);

// The text as the inside of a JSON string (without the quotes around it).
QString jsonEscaped(const QString& text);

} // namespace pushtemplate
