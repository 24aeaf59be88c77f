#pragma once

// The lines a pager decoder prints for each message it decodes, read into pages. The forms are those
// of multimon-ng 1.2 (Debian 12):
//
//   POCSAG1200: Address: 1234567  Function: 3  Alpha:   text      (also POCSAG512, POCSAG2400)
//   POCSAG1200: Address: 1234567  Function: 0  Numeric: 0123
//   POCSAG1200: Address: 1234567  Function: 2  Skyper:  text
//   POCSAG1200: Address: 1234567  Function: 1                     (a page without text)
//   FLEX|2026-12-20 12:00:00|1600/2/K/A|05.012|001234567|ALN|text (a group page lists several capcodes)
//   FLEX: 2026-12-20 12:00:00 1600/2/A 05.012 [001234567] NUM 0123
//   FLEX: 2026-12-20 12:00:00 1600/2/A 05.012 [001234567] TON 012
//
// Any of them may follow the prefixes the decoder's --label and --timestamp options put in front
// ("LABEL: 2026-12-20 12:00:00: POCSAG1200: ...").

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace feed {

enum class PageKind { Alpha, Numeric, Tone };

struct DecodedPage {
    QString protocol;                     // "POCSAG1200", "FLEX", ...
    std::vector<std::uint64_t> addresses; // the pager address (POCSAG) or capcodes (FLEX), never empty
    std::optional<int> function;          // POCSAG's function bits, 0 to 3; FLEX has none
    PageKind kind = PageKind::Alpha;
    QString text; // as printed, control characters and their <NAME> forms still in
};

struct ParsedLine {
    std::optional<DecodedPage> page;
    QString skipped; // why the line gives no page, when it gives none
};

ParsedLine parseDecoderLine(QStringView line);

// The page's text for the card: the decoder's names of control characters (<NUL>, <CR>, ...) and
// control characters themselves are dropped, except that a tab or a line end (CR, LF or CR LF)
// becomes one blank so that the words around it stay apart; trailing blanks are cut.
QString cleanPageText(QStringView printed);

} // namespace feed
