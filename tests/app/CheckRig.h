#pragma once

// The new-message check against a simulated card in a folder of its own, with recording doubles for
// mail forwarding, the sound and the windows.
#include "CardObjects.h"
#include "FakeClock.h"
#include "SimCardRig.h"
#include "app/NewMessageCheck.h"
#include "cardsim/RequestLog.h"
#include "cardsim/SimCard.h"
#include "mail/MessageForwarder.h"
#include "platform/Sound.h"
#include "settings/Settings.h"
#include "text/Cp932.h"

#include <QPointer>
#include <QSettings>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

struct RecordingForwarder final : MessageForwarder {
    std::vector<QString>& events;
    std::vector<QString> texts;
    explicit RecordingForwarder(std::vector<QString>& e) : events(e) {}
    void ForwardIfMail(const QString& text) override {
        texts.push_back(text);
        events.push_back(u"forward " + text.trimmed());
    }
};

// A sound that records its plays and ends each from the event loop, as the system's player does;
// with holdEnd, each plays on until the test ends it.
struct RecordingSound final : Sound {
    std::vector<QString>& events;
    std::function<void()> whilePlaying; // runs while the sound plays, just before it ends
    bool holdEnd = false;
    std::vector<std::function<void()>> held; // the ends of the sounds still playing, oldest first
    explicit RecordingSound(std::vector<QString>& e) : events(e) {}
    void playWaveFile(const QString& fileName, QObject* context, Ended ended) override {
        events.push_back(u"sound " + fileName);
        auto end = [this, context = QPointer<QObject>(context), ended = std::move(ended)] {
            QMetaObject::invokeMethod(
                context.data(),
                [this, context, ended] {
                    if (!context)
                        return;
                    if (whilePlaying)
                        whilePlaying();
                    ended(Outcome::PlayedFile);
                },
                Qt::QueuedConnection);
        };
        if (holdEnd)
            held.push_back(std::move(end));
        else
            end();
    }
    // Ends the oldest sound still playing; its end is reported from the event loop.
    void endOldest() {
        ASSERT_FALSE(held.empty());
        auto end = std::move(held.front());
        held.erase(held.begin());
        end();
    }
};

// The card is mapped as drive E.
struct Rig final : CardObjects<FakeClock> {
    QSettings options{dir.filePath(QStringLiteral("Vorlix.conf")), QSettings::IniFormat};
    Settings settings{options};
    std::vector<QString> events;
    RecordingForwarder forwarder{events};
    RecordingSound sound{events};
    std::function<void()> announce;     // the dialog, when a test has one
    std::function<void()> whileListing; // runs inside the list rebuild, when a test has it
    NewMessageCheck check{queue,
                          store,
                          settings,
                          clock,
                          forwarder,
                          sound,
                          {[this](std::function<void()> filled) {
                               events.push_back(QStringLiteral("list"));
                               if (whileListing)
                                   whileListing();
                               filled();
                           },
                           [this] {
                               events.push_back(QStringLiteral("dialog"));
                               if (announce)
                                   announce();
                           },
                           {}}};
    std::optional<cardsim::Card> sim;

    // Without the driver the card's commands go nowhere and only its file is read.
    explicit Rig(bool withDriver = true) {
        std::string error;
        const std::filesystem::path folder(cardPath.toStdString());
        EXPECT_TRUE(cardsim::Card::create(folder, &error)) << error;
        sim = cardsim::Card::open(folder, &error);
        EXPECT_TRUE(sim) << error;
        drives.map('E', cardPath);
        if (withDriver)
            openCard();
    }

    qint32 page(const QString& text) {
        cardsim::Page p;
        p.year = 30;
        p.month = 12;
        p.day = 20;
        p.text = cp932::encode(text).bytes.toStdString();
        std::string error;
        EXPECT_TRUE(sim->receive(p, &error)) << error;
        return static_cast<qint32>(p.number);
    }
    void pages(int count) {
        for (int i = 0; i < count; ++i)
            page(QStringLiteral("古いﾒｯｾｰｼﾞ %1").arg(i + 1));
    }

    // Start-up: the card is read and the check remembers it; then the records start afresh.
    void startUp() {
        ASSERT_TRUE(store.LoadCardMessages());
        settle();
        check.rememberCard();
        forget();
    }
    // Takes in what the card queue reports, until it has nothing left to do.
    void settle() { ASSERT_TRUE(settleQueue(queue)); }
    // A check run to its end.
    void runCheck() {
        check.CheckNewMessages();
        settle();
    }
    void forget() {
        events.clear();
        forwarder.texts.clear();
        storeDrives.readings = 0;
        clock.clearSleeps();
        cardsim::clearRequestLog(sim->folder());
    }

    int refreshCommands() const {
        int n = 0;
        for (const cardsim::LoggedRequest& r : cardsim::readRequestLog(sim->folder()))
            if (r.accepted && r.command && r.command->code == CardConnection::RefreshFileCommand)
                ++n;
        return n;
    }
};

inline QString padded(const QString& text) {
    return text.leftJustified(MessageRecord::kTextLength, u' ');
}
