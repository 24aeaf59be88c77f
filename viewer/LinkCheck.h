#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The check a link from a received page passes before any program is started for it. Anyone who
// can send a page writes these texts, so only the plain forms pass, and what passes is handed on
// as one URL, never as command-line text.
namespace linkcheck {

// A web link: printable ASCII only (no blank, quote, backslash or control character, and no
// full-width look-alikes), parsing strictly as an http or https URL whose host is a DNS name or an
// IP address, without user name or password. The URL as it will be opened, fully encoded.
std::optional<QUrl> checkedWebLink(const QString& link);

// A mail link (the pane keeps the blank before the address; it is dropped here): one address of the
// common form local@domain, the local part of letters, digits and . _ + - (not beginning with "-" or
// ".", no ".."), the domain of two or more labels of letters, digits and "-". No second "@", no "?"
// or other header part, no blanks. Gives "mailto:" and the address.
std::optional<QUrl> checkedMailLink(const QString& link);

} // namespace linkcheck
