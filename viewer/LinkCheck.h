#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The check a link from a received page passes before any program is started for it. Anyone who
// can send a page writes these texts. What the check guarantees is that what passes is one
// well-formed http, https or mailto URL, naming the host the text shows, handed to the desktop as
// one argument (never pasted into a command line). It does not promise that no shell could misread
// the URL's characters: nothing here goes through a shell.
namespace linkcheck {

// A web link: "http://" or "https://", then the host, which runs to the first "/", ":", "?", "#" or
// blank. The host is a DNS name, an IPv6 address in brackets, or an IPv4 address in the dotted
// four-number form only (other numeric forms, such as "0x7f.1" or "127.1", would open a host the
// text does not show). A host in Japanese (or another script) opens in its ASCII form; a label that
// mixes scripts, or holds full-width Latin letters or signs, is refused as a look-alike. No user
// name or password. After the host the URL ends where the first character that is not printable
// ASCII begins (Japanese pages write text straight after a URL). An optional port is 1 to 65535.
// Printable ASCII that a URL cannot carry is percent-encoded; nothing else is changed: the URL
// handed over is the checked text, or there is none.
std::optional<QUrl> checkedWebLink(const QString& link);

// A mail link (the pane keeps the blank before the address; it is dropped here): one address of the
// common form local@domain, the local part of letters, digits and . _ + - (not beginning with "-" or
// ".", no ".."), the domain of two or more labels of letters, digits and "-". No second "@", no "?"
// or other header part, no blanks. Gives "mailto:" and the address.
std::optional<QUrl> checkedMailLink(const QString& link);

} // namespace linkcheck
