#include "viewer/MessageLayout.h"

#include "viewer/LinkSearch.h"

#include <cmath>

namespace {

// A line-break character in a message is drawn as a blank: the pane breaks its lines itself, and
// the text stays one run of pieces whose line height is one line's.
QString drawnForm(QStringView text) {
    QString drawn = text.toString();
    drawn.replace(u'\r', u' ');
    drawn.replace(u'\n', u' ');
    return drawn;
}

struct Pen {
    const TextMetrics& metrics;
    double limit;      // the pane's width less 100 twips
    double lineHeight; // the height of the whole text
    double x = 0;
    double y = 0;
    MessageLayout& layout;

    void breakIfNeeded(double width) {
        if (x + width >= limit) {
            x = 0;
            y += lineHeight;
        }
    }
    void place(const QString& piece, double width, bool link) {
        layout.pieces.push_back({piece, x, y, link});
        x += width;
    }
    void drawCharacters(QStringView text) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QString piece(text[i]);
            const double width = metrics.textWidth(piece);
            breakIfNeeded(width);
            place(piece, width, false);
        }
    }
};

} // namespace

MessageLayout RenderMessageText(const TextMetrics& metrics, double paneWidth, const QString& text,
                                const QString& link) {
    const QString drawn = drawnForm(text);
    MessageLayout layout;
    Pen pen{metrics, paneWidth - 100, metrics.textHeight(drawn), 0, 0, layout};

    const qsizetype start = link.isEmpty() ? -1 : text.indexOf(link);
    if (start < 0) {
        pen.drawCharacters(drawn);
        return layout;
    }
    const QString drawnLink = drawnForm(link);
    layout.hasLink = true;
    if (link == text) {
        // The whole text is the link: one red piece at the top-left corner, never broken.
        layout.pieces.push_back({drawnLink, 0, 0, true});
        return layout;
    }
    // The first occurrence of the link is the one drawn red, even when the search found a later one.
    pen.drawCharacters(QStringView(drawn).left(start));
    const double width = metrics.textWidth(drawnLink);
    pen.breakIfNeeded(width);
    layout.linkX = pen.x;
    layout.linkY = pen.y;
    pen.place(drawnLink, width, true);
    pen.drawCharacters(QStringView(drawn).mid(start + link.size()));
    return layout;
}

MessageDrawing composeMessage(const TextMetrics& metrics, double paneWidth, const QString& text) {
    MessageDrawing d;
    std::optional<QString> found = linksearch::FindWebLink(text);
    qint16 kind = MessageLink::LinkWeb;
    if (!found) {
        found = linksearch::FindMapReference(text);
        kind = MessageLink::LinkMap;
    }
    if (!found) {
        found = linksearch::FindMailAddress(text);
        kind = MessageLink::LinkMail;
    }
    d.layout = RenderMessageText(metrics, paneWidth, text, found.value_or(QString()));
    if (found && d.layout.hasLink) {
        d.link.Text = *found;
        d.link.Kind = kind;
        d.link.X = static_cast<qint32>(std::lround(d.layout.linkX));
        d.link.Y = static_cast<qint32>(std::lround(d.layout.linkY));
    }
    return d;
}
