#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

class QFileSystemWatcher;
class QTimer;

// Tells at once when a page has reached a card that is a folder (the simulated card, fed by
// vorlix-card page or feed): the system reports every change of the card's memory folder, and once
// a short while has passed after the first change, the watch looks whether the number the next page
// will get has moved. A burst of pages is one report, or a few when it lasts longer than that while;
// the program's own commands (marking read, deleting) move no number and report nothing. A real card
// has no such folder, and nothing is watched: its messages come with the minute tick.
class CardMemoryWatch final : public QObject {
    Q_OBJECT
public:
    // How long after the first change the memory is looked at: changes within it come together.
    static constexpr int kSettleMs = 150;

    explicit CardMemoryWatch(QObject* parent = nullptr);
    ~CardMemoryWatch() override;

    // Watches the card in `cardFolder`; false (and nothing watched) when it has no memory folder.
    bool watch(const QString& cardFolder);
    bool watching() const;

signals:
    // Pages have arrived since the last report (or since watch()).
    void pagesArrived();

private:
    void look();
    std::uint32_t nextNumber() const;

    QString folder_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* settle_ = nullptr;
    std::uint32_t lastNext_ = 0;
};
