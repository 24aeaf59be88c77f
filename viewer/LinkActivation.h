#pragma once

#include "platform/MapObject.h"
#include "viewer/MessageLink.h"

#include <QString>
#include <functional>
#include <memory>

class MapAutomation;
namespace mapreference {
struct MapPoint;
}
class TextMetrics;
class UrlLauncher;

// What a press on the message pane's link does: a web link opens in the browser, a mail address in
// the mailer with a new mail to it, a map reference in the map program, or, where no map program
// can be reached, in a web map. Every link is checked before anything starts (see LinkCheck.h); a
// link that fails starts nothing, and a short notice says so.
class LinkActivation final {
public:
    // `webMap` is the "WebMap" option as it stands in memory; `notice` shows a short text in the
    // status bar.
    LinkActivation(UrlLauncher& urls, MapAutomation& maps, const qint16& webMap,
                   std::function<void(const QString&)> notice);
    ~LinkActivation();
    LinkActivation(const LinkActivation&) = delete;
    LinkActivation& operator=(const LinkActivation&) = delete;

    // A press of any button, with any shift keys, at (x, y) twips in the pane: acts on the link when
    // the press lies strictly inside it on all four sides, measured in the pane's font.
    void OnMessagePaneMouseDown(const MessageLink& link, const TextMetrics& paneMetrics,
                                const QString& shownText, double x, double y);
    static bool hitsLink(const MessageLink& link, const TextMetrics& paneMetrics, double x, double y);

    // A web or mail link, checked, in the desktop's program for it.
    void OpenLink(const MessageLink& link);
    // A map reference in the map program; the label is the shown text before the reference.
    void ShowOnMap(const QString& link, const QString& shownText);
    // Closes the map program's window when the program was connected, and lets the object go.
    void CloseMapConnection();

    // The map program's automation object from its first use to the end of the run.
    std::unique_ptr<MapObject> MapConnection;
    // Whether a map program is connected: there is an object only while one is.
    bool MapConnectionOpen() const { return MapConnection != nullptr; }

    // The two map classes, tried in this order.
    static inline const QString kFirstMapClass = QStringLiteral("Patls.Map.1");
    static inline const QString kSecondMapClass = QStringLiteral("Rdw.Map.2");
    static inline const QString kCannotOpen = QStringLiteral("このリンクは開けません");
    static inline const QString kNoProgram = QStringLiteral("このリンクを開くプログラムがありません");

private:
    bool connectMap();
    void openWebMap(const mapreference::MapPoint& point);

    UrlLauncher& urls_;
    MapAutomation& maps_;
    const qint16& webMap_;
    std::function<void(const QString&)> notice_;
};
