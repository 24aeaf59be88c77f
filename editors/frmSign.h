#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;
class Prompts;

// The signature editor: shows signature.dat, one line of the box per line of the file, and writes
// the box back on OK, at once and whatever the settings dialog does afterwards.
class frmSign final : public QDialog {
    Q_OBJECT
public:
    // `path` is signature.dat.
    frmSign(QString path, Prompts& prompts, QWidget* parent = nullptr);

    QPlainTextEdit* Text1 = nullptr; // the signature's lines, as signature.dat holds them
    QPushButton* Command1 = nullptr; // OK
    QPushButton* Command2 = nullptr; // "Cansel"

    // The file's text for the box's text: every line ended by CR LF. The last line gets its CR LF
    // only when the box does not already end with a line end, so a signature opened and saved
    // unchanged stays byte for byte the same; an empty box is an empty file.
    static QString fileText(const QString& boxText);

public slots:
    void Command1_Click();
    void Command2_Click();

private:
    void Load();

    QString path_;
    Prompts& prompts_;
};
