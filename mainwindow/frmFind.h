#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class Channels;
class MessageList;

// The find dialog: lists in the main window's message list every message whose text contains the
// keyword typed. The search is the keyword filter of the channels; the current channel stays what
// it was, so the next channel click or refresh brings its messages back.
class frmFind final : public QDialog {
    Q_OBJECT
public:
    frmFind(Channels& channels, MessageList& list, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;    // "検索ｷｰﾜｰﾄﾞ" (search keyword)
    QLineEdit* Text1 = nullptr;  // the keyword searched for
    QPushButton* Command1 = nullptr; // 検索
    QPushButton* Command2 = nullptr; // 閉じる
    QLabel* Image1 = nullptr;    // the search picture

public slots:
    void Command1_Click();
    void Command2_Click();

private:
    Channels& channels_;
    MessageList& list_;
};
