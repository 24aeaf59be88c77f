// The link search and the renderer: the pieces rebuild the text (line breaks drawn as blanks), there
// is at most one link, and the link lies inside the text.

#include "FuzzCheck.h"
#include "text/Cp932.h"
#include "viewer/LinkSearch.h"
#include "viewer/MessageLayout.h"

namespace {

// Widths that differ by character, as a proportional font's do.
class VaryingMetrics final : public TextMetrics {
public:
    double textWidth(QStringView text) const override {
        double w = 0;
        for (QChar c : text)
            w += 60 + (c.unicode() % 7) * 30;
        return w;
    }
    double textHeight(QStringView) const override { return 240; }
};

// A line-break character is drawn as a blank; everything else as it stands.
QString drawnForm(QString text) {
    return text.replace(u'\r', u' ').replace(u'\n', u' ');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // The pane's width from the first byte; the message text as the card gives it, at most 100 bytes.
    const double paneWidth = 200 + data[0] * 40.0;
    const QString text =
        cp932::decode(QByteArrayView(reinterpret_cast<const char*>(data + 1),
                                     static_cast<qsizetype>(std::min<std::size_t>(size - 1, 100))));

    for (const std::optional<QString>& found :
         {linksearch::FindWebLink(text), linksearch::FindMapReference(text),
          linksearch::FindMailAddress(text)})
        FUZZ_CHECK(!found || (!found->isEmpty() && text.contains(*found)));

    const VaryingMetrics metrics;
    const MessageDrawing drawing = composeMessage(metrics, paneWidth, text);
    QString rebuilt;
    int links = 0;
    for (const TextPiece& piece : drawing.layout.pieces) {
        rebuilt += piece.text;
        if (piece.link) {
            ++links;
            FUZZ_CHECK(piece.text == drawnForm(drawing.link.Text));
            FUZZ_CHECK(piece.x == drawing.layout.linkX && piece.y == drawing.layout.linkY);
        } else {
            FUZZ_CHECK(piece.text.size() == 1);
        }
        FUZZ_CHECK(piece.x >= 0 && piece.y >= 0);
    }
    FUZZ_CHECK(rebuilt == drawnForm(text));
    FUZZ_CHECK(links <= 1);
    FUZZ_CHECK((links == 1) == (drawing.link.Kind != MessageLink::LinkNone));
    FUZZ_CHECK(drawing.link.Kind != MessageLink::LinkNone || drawing.link.Text.isEmpty());
    if (links == 1)
        FUZZ_CHECK(text.contains(drawing.link.Text));
    return 0;
}
