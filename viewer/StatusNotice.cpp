/*
 * Puts a passing text in a label and, when a single-shot timer runs out, puts the earlier text
 * back if the label still shows the notice.
 */
#include "viewer/StatusNotice.h"

#include <QLabel>

StatusNotice::StatusNotice(QLabel& panel, std::chrono::milliseconds shownFor)
    : QObject(&panel), panel_(panel) {
    timer_.setObjectName(kTimerName);
    timer_.setSingleShot(true);
    timer_.setInterval(shownFor);
    connect(&timer_, &QTimer::timeout, this, &StatusNotice::restore);
}

void StatusNotice::show(const QString& text) {
    // A notice that follows another keeps the text from before the first.
    if (!timer_.isActive() || panel_.text() != shown_)
        before_ = panel_.text();
    shown_ = text;
    panel_.setText(text);
    // Starting a running timer begins the full interval again.
    timer_.start();
}

void StatusNotice::restore() {
    if (panel_.text() == shown_)
        panel_.setText(before_);
}
