#pragma once

#include "QtPrinting.h"
#include "editors/PairListEditor.h"
#include "text/Cp932.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

// Driving the editors as a user does: clicks on visible, enabled buttons, typing into boxes, and
// the bytes of the files they write.
namespace editortest {

inline QByteArray sjis(const QString& text) {
    return cp932::encode(text).bytes;
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

inline QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A click where the user can click: the button must show and be enabled.
inline void click(QAbstractButton* button) {
    ASSERT_TRUE(button->isVisible()) << qPrintable(button->text());
    ASSERT_TRUE(button->isEnabled()) << qPrintable(button->text());
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types text at the caret: ASCII by its keys, everything else as an input method commits it.
inline void typeAt(QWidget* box, const QString& text) {
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype end = i;
        const bool ascii = text[i].unicode() < 0x80;
        while (end < text.size() && (text[end].unicode() < 0x80) == ascii)
            ++end;
        const QString run = text.mid(i, end - i);
        if (ascii) {
            for (const QChar c : run) {
                if (c == u'\n')
                    QTest::keyClick(box, Qt::Key_Return);
                else
                    QTest::keyClick(box, c.toLatin1());
            }
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(run);
            QApplication::sendEvent(box, &commit);
        }
        i = end;
    }
}

// Replaces a box's text by typing it; the box must take input.
inline void type(QLineEdit* box, const QString& text) {
    ASSERT_TRUE(box->isEnabled()) << qPrintable(box->objectName());
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    typeAt(box, text);
    ASSERT_EQ(box->text(), text);
}

// Adds text at the caret through the clipboard, as a paste does (for characters no key types).
inline void paste(QWidget* box, const QString& text) {
    QApplication::clipboard()->setText(text);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

inline void clickRow(QListWidget* list, int row) {
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_TRUE(list->item(row)->isSelected());
}

inline void doubleClickRow(QListWidget* list, int row) {
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

// The two modes of a list editor, as its buttons show them: browsing with 追加, 編集, 削除 and 閉じる
// and without 保存 and ｷｬﾝｾﾙ; entering the reverse.
inline bool showsBrowsingButtons(const PairListEditor& w) {
    return w.AddButton->isVisible() && w.EditButton->isVisible() && w.DeleteButton->isVisible() &&
           w.QuitButton->isVisible() && !w.SaveButton->isVisible() && !w.CancelButton->isVisible();
}
inline bool showsEnteringButtons(const PairListEditor& w) {
    return !w.AddButton->isVisible() && !w.EditButton->isVisible() && !w.DeleteButton->isVisible() &&
           !w.QuitButton->isVisible() && w.SaveButton->isVisible() && w.CancelButton->isVisible();
}

inline QStringList rows(const QListWidget* list) {
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->item(i)->text();
    return all;
}

// A folder that refuses new files for as long as it lives: its write bits are taken away, and
// where that does not stop this process (it runs as root) every file it writes is limited to
// no bytes, so a save fails as on a full disk.
class UnwritableFolder final {
public:
    explicit UnwritableFolder(QString folder) : folder_(std::move(folder)) {
        QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QFile probe(QDir(folder_).filePath(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            getrlimit(RLIMIT_FSIZE, &saved_);
            rlimit none = saved_;
            none.rlim_cur = 0;
            previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &none);
            limited_ = true;
        }
    }
    ~UnwritableFolder() {
        if (limited_) {
            setrlimit(RLIMIT_FSIZE, &saved_);
            std::signal(SIGXFSZ, previousHandler_);
        }
        QFile::setPermissions(folder_,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

private:
    QString folder_;
    rlimit saved_{};
    bool limited_ = false;
    void (*previousHandler_)(int) = SIG_DFL;
};

} // namespace editortest
