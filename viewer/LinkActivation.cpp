#include "viewer/LinkActivation.h"

#include "platform/MapAutomation.h"
#include "platform/UrlLauncher.h"
#include "viewer/LinkCheck.h"
#include "viewer/MapReference.h"
#include "viewer/TextMetrics.h"

LinkActivation::LinkActivation(UrlLauncher& urls, MapAutomation& maps, const qint16& webMap,
                               std::function<void(const QString&)> notice)
    : urls_(urls), maps_(maps), webMap_(webMap), notice_(std::move(notice)) {
}

LinkActivation::~LinkActivation() = default;

bool LinkActivation::hitsLink(const MessageLink& link, const TextMetrics& paneMetrics, double x, double y) {
    if (link.Kind == MessageLink::LinkNone || link.Text.isEmpty())
        return false;
    const double w = paneMetrics.textWidth(link.Text);
    const double h = paneMetrics.textHeight(link.Text);
    return x > link.X && x < link.X + w && y > link.Y && y < link.Y + h;
}

void LinkActivation::OnMessagePaneMouseDown(const MessageLink& link, const TextMetrics& paneMetrics,
                                            const QString& shownText, double x, double y) {
    if (!hitsLink(link, paneMetrics, x, y))
        return;
    if (link.Kind == MessageLink::LinkMap)
        ShowOnMap(link.Text, shownText);
    else
        OpenLink(link);
}

void LinkActivation::OpenLink(const MessageLink& link) {
    const bool web = link.Kind == MessageLink::LinkWeb;
    const std::optional<QUrl> url =
        web ? linkcheck::checkedWebLink(link.Text) : linkcheck::checkedMailLink(link.Text);
    if (!url) {
        notice_(kCannotOpen);
        return;
    }
    // A missing or empty registration, or a program that does not start: nothing runs and the
    // program goes on.
    if (!urls_.open(web ? UrlLauncher::Handler::WebBrowser : UrlLauncher::Handler::Mailer, *url))
        notice_(kNoProgram);
}

bool LinkActivation::connectMap() {
    // A connected program that no longer answers has been closed by its user: start a new one.
    if (MapConnection && !MapConnection->setProperty(QStringLiteral("EnableMark"), false))
        MapConnection.reset();
    if (MapConnection)
        return true;
    MapConnection = maps_.create(kFirstMapClass);
    if (!MapConnection)
        MapConnection = maps_.create(kSecondMapClass);
    return MapConnection != nullptr;
}

void LinkActivation::ShowOnMap(const QString& link, const QString& shownText) {
    // A reference without a comma cannot be split into its two numbers.
    const std::optional<mapreference::MapPoint> point = mapreference::SplitMapReference(link);
    if (!point) {
        notice_(kCannotOpen);
        return;
    }
    const QString p1 = mapreference::MapPositionText(point->first);
    const QString p2 = mapreference::MapPositionText(point->second);
    const qsizetype reference = shownText.indexOf(QStringLiteral("<<"));
    const QString label = reference < 0 ? shownText : shownText.left(reference);
    if (!connectMap()) {
        // Neither map program: the web map at the same place, unless "WebMap" is off. Only a
        // reference of two numbers within the Tokyo datum's area is a place to open a map of.
        if (webMap_ != 0) {
            if (mapreference::FieldsAreNumbers(link))
                openWebMap(*point);
            else
                notice_(kCannotOpen);
        }
        return;
    }
    // Each call is made whatever became of the one before; the second number goes first.
    MapObject& map = *MapConnection;
    map.setProperty(QStringLiteral("EnableAddedText"), true);
    map.call(QStringLiteral("ShowWindow"), {});
    map.setProperty(QStringLiteral("EnableMark"), false);
    map.call(QStringLiteral("MoveTo"), {p2, p1});
    map.call(QStringLiteral("AddTextEx"), {p2, p1, label, qint16(1), false, QString(), QString()});
    map.call(QStringLiteral("disptext"), {p2, p1, label});
}

void LinkActivation::openWebMap(const mapreference::MapPoint& point) {
    const std::optional<QUrl> map = mapreference::WebMapUrl(point);
    const std::optional<QUrl> url =
        map ? linkcheck::checkedWebLink(map->toString(QUrl::FullyEncoded)) : std::nullopt;
    if (!url) {
        notice_(kCannotOpen);
        return;
    }
    if (!urls_.open(UrlLauncher::Handler::WebBrowser, *url))
        notice_(kNoProgram);
}

void LinkActivation::CloseMapConnection() {
    if (MapConnection) {
        // A program that has gone, or has no such property, is let go all the same.
        if (const std::optional<AutomationValue> window =
                MapConnection->property(QStringLiteral("hwndMain"))) {
            if (const qint32* handle = std::get_if<qint32>(&*window))
                maps_.postClose(*handle);
            else if (const qint16* shortHandle = std::get_if<qint16>(&*window))
                maps_.postClose(*shortHandle);
        }
    }
    MapConnection.reset();
}
