#pragma once

#include "platform/Notices.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QMessageBox;
class QWidget;

// Notices as message boxes that do not block: each box is shown without a modal loop and closes
// itself when answered. A notice like one still on screen (same text and caption) adds to that box's
// count instead of opening another.
class MessageBoxNotices final : public QObject, public Notices {
    Q_OBJECT
public:
    explicit MessageBoxNotices(QWidget* parent = nullptr) : parent_(parent) {}
    ~MessageBoxNotices() override;
    // The window the boxes are modal to and centred on (not the QObject parent).
    void setBoxParent(QWidget* window) { parent_ = window; }

    void notify(const QString& text, const QString& caption, Prompts::Icon icon) override;

    // The text under a box's own text once the same notice has come `count` times in all.
    static QString repeatText(int count);

private:
    struct Open {
        QPointer<QMessageBox> box;
        int count = 1;
    };

    QWidget* parent_;
    QHash<QString, Open> open_; // by caption and text
};
