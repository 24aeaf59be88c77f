#include "platform/CardMemoryWatch.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#ifndef _WIN32
#include "cardsim/SimCard.h"
#endif

CardMemoryWatch::CardMemoryWatch(QObject* parent) : QObject(parent) {
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMs);
    connect(settle_, &QTimer::timeout, this, &CardMemoryWatch::look);
}

CardMemoryWatch::~CardMemoryWatch() = default;

bool CardMemoryWatch::watch(const QString& cardFolder) {
    delete watcher_;
    watcher_ = nullptr;
#ifdef _WIN32
    (void)cardFolder;
    return false;
#else
    // The simulated card keeps its memory in .card/memory.dat, replaced whole at every change: the
    // folder is watched, since a watch on the file would end with the file it replaced.
    const QString memory = QDir(cardFolder).filePath(QStringLiteral(".card"));
    if (!QFileInfo(memory + QStringLiteral("/memory.dat")).isFile())
        return false;
    folder_ = cardFolder;
    watcher_ = new QFileSystemWatcher(this);
    if (!watcher_->addPath(memory)) {
        delete watcher_;
        watcher_ = nullptr;
        return false;
    }
    lastNext_ = nextNumber();
    // Not restarted by later changes: the first change of a burst is looked at within the while,
    // however long the burst goes on.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!settle_->isActive())
            settle_->start();
    });
    return true;
#endif
}

bool CardMemoryWatch::watching() const { return watcher_ != nullptr; }

std::uint32_t CardMemoryWatch::nextNumber() const {
#ifdef _WIN32
    return 0;
#else
    std::string error;
    const std::optional<cardsim::Card> card = cardsim::Card::open(folder_.toStdString(), &error);
    return card ? card->nextNumber() : 0;
#endif
}

void CardMemoryWatch::look() {
    const std::uint32_t next = nextNumber();
    if (next == lastNext_)
        return;
    lastNext_ = next;
    emit pagesArrived();
}
