#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>

class QLabel;

// A short notice in a status bar panel: shown for a few seconds, then the panel's text comes back,
// unless something else has written the panel meanwhile.
class StatusNotice final : public QObject {
    Q_OBJECT
public:
    explicit StatusNotice(QLabel& panel, std::chrono::milliseconds shownFor = std::chrono::seconds(4));
    void show(const QString& text);

    // Runs out once, `shownFor` after the last notice, and brings the panel's text back.
    static inline const QString kTimerName = QStringLiteral("noticeTimer");

private:
    void restore();

    QLabel& panel_;
    QTimer timer_{this};
    QString before_;
    QString shown_;
};
