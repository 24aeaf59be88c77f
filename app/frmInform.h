#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The announcement of new messages: a small cyan dialog that does not block the main window.
class frmInform final : public QDialog {
    Q_OBJECT
public:
    explicit frmInform(QWidget* parent = nullptr);

    // Readies the hidden dialog for its first showing: its style worked out, its window made (not
    // shown) and its picture drawn once off the screen, so that its fonts' glyphs are at hand.
    void prepare();

    // Shows the dialog; when it is already open it stays the one dialog and comes forward.
    void announce();
    // ＯＫ and Esc hide the dialog and report their result; its window stays made for the next
    // arrival (a dialog's close takes its window down, and each announcement would make it again).
    void done(int result) override;

    QLabel* Label1 = nullptr;        // "新着メッセージが届きました！"
    QLabel* Image1 = nullptr;        // the arrival picture
    QPushButton* Command1 = nullptr; // "ＯＫ": closes the dialog
};
