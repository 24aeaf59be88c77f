#pragma once

#include <QString>
#include <optional>

// The one clickable target of a message. Every search compares characters exactly, with case.
namespace linksearch {

// The last "http://" in the text up to the first space after it; nothing when no space follows
// (a web link must be followed by a space). "HTTP://" and secure addresses are not web links.
std::optional<QString> FindWebLink(const QString& text);

// The last "<<" in the text through the first ">>" after it, both markers included.
std::optional<QString> FindMapReference(const QString& text);

// The address around the first "@": from the nearest space before it (included) up to the nearest
// space after it (excluded). Nothing when no "." follows the "@", or a space is missing on either
// side (an address at the very start or end of the text is not a link).
std::optional<QString> FindMailAddress(const QString& text);

} // namespace linksearch
