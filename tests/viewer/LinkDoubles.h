/*
 * Stands in for the URL launcher and the map program, so that tests can check what was asked of
 * them. RecordingAutomation hands out RecordingMap objects that write to its one MapLog, so
 * creations, property sets and reads, calls and window closes stand in a single list in the order
 * they happened. The maps keep a reference to that log, so the automation must outlive them.
 */
#pragma once

#include "platform/MapAutomation.h"
#include "platform/UrlLauncher.h"

#include <set>
#include <string>
#include <vector>

// A launcher that writes down what it was asked to open, and starts nothing.
struct RecordingLauncher final : UrlLauncher {
    struct Opened {
        Handler handler;
        QString url;
    };
    std::vector<Opened> opened;
    // The answer open gives. With false the request is still recorded, but the caller is told that
    // it failed.
    bool starts = true;
    bool open(Handler handler, const QUrl& url) override {
        opened.push_back({handler, url.toString(QUrl::FullyEncoded)});
        return starts;
    }
};

// A map program that writes down every call it receives, with the type of every argument.
struct MapLog {
    std::vector<std::string> calls;
    int failProbeAfter = -1; // the probe of EnableMark fails on this object number
};

// The prefix keeps the integer widths apart: 1 gives "i16:1" as a qint16 and "i32:1" as a qint32,
// so a test notices an argument of the wrong type.
inline std::string describe(const AutomationValue& v) {
    if (const bool* b = std::get_if<bool>(&v))
        return *b ? "bool:true" : "bool:false";
    if (const qint16* i = std::get_if<qint16>(&v))
        return "i16:" + std::to_string(*i);
    if (const qint32* l = std::get_if<qint32>(&v))
        return "i32:" + std::to_string(*l);
    return "text:'" + std::get<QString>(v).toStdString() + "'";
}

struct RecordingMap final : MapObject {
    MapLog& log;
    int id;
    // When set, attempts are still logged, but sets and calls return false and reads return
    // nothing.
    bool gone = false;
    RecordingMap(MapLog& l, int i) : log(l), id(i) {}
    bool setProperty(const QString& name, const AutomationValue& value) override {
        log.calls.push_back(std::to_string(id) + " set " + name.toStdString() + "=" + describe(value));
        return !gone;
    }
    bool call(const QString& method, const std::vector<AutomationValue>& arguments) override {
        std::string line = std::to_string(id) + " call " + method.toStdString() + "(";
        for (size_t i = 0; i < arguments.size(); ++i)
            line += (i ? ", " : "") + describe(arguments[i]);
        log.calls.push_back(line + ")");
        return !gone && method != u"MoveTo"; // one call fails: the others still come
    }
    std::optional<AutomationValue> property(const QString& name) override {
        log.calls.push_back(std::to_string(id) + " get " + name.toStdString());
        if (gone)
            return std::nullopt;
        // The number depends on the object: map 1 answers 4243, so a logged close shows whose
        // handle was used.
        return AutomationValue(qint32(4242 + id));
    }
};

struct RecordingAutomation final : MapAutomation {
    MapLog log;
    std::set<QString> installed;
    // Not owned: each pointer dangles once the holder of the map that create returned destroys it.
    std::vector<RecordingMap*> made;
    std::unique_ptr<MapObject> create(const QString& classId) override {
        log.calls.push_back("create " + classId.toStdString());
        // A class that is not installed leaves its "create" line in the log but uses up no id, so
        // the first map really made is number 1.
        if (!installed.count(classId))
            return nullptr;
        auto map = std::make_unique<RecordingMap>(log, static_cast<int>(made.size()) + 1);
        made.push_back(map.get());
        return map;
    }
    void postClose(qint64 windowHandle) override {
        log.calls.push_back("close " + std::to_string(windowHandle));
    }
};
