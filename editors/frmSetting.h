#pragma once

#include "editors/frmMailServer.h"

#include <QDialog>
#include <QtGlobal>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class Prompts;
class Settings;
class UpDown;

// The settings dialog: shows the options in memory and copies the edited values back on OK. The
// settings store is written only when the program ends.
class frmSetting final : public QDialog {
    Q_OBJECT
public:
    struct Actions {
        // Closes the open display window, which takes the new count and speed when it next opens.
        std::function<void()> closeDisplayWindows;
        // Opens the signature editor beside the dialog.
        std::function<void()> openSignatureEditor;
        // Opens the mail server's details (port, security, login) over the dialog's pending values;
        // without it there is no button.
        std::function<void(MailServerDetails& pending)> openMailServer;
        // Files a password typed in the details under the login OK makes current.
        std::function<void(const QString& user, const QString& server, const QString& password)> storePassword;
    };

    frmSetting(Settings& settings, Prompts& prompts, Actions actions, QWidget* parent = nullptr);

    // The bounds of the two spinners. "Check" divides the minute of the hour, so it is never 0.
    static constexpr int kMsgNumMinimum = 0;
    static constexpr int kMsgNumMaximum = 400;
    static constexpr int kCheckMinimum = 1;
    static constexpr int kCheckMaximum = 10;

    QGroupBox* Frame1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Text1 = nullptr;
    UpDown* UpDown1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label8 = nullptr;
    QScrollBar* HScroll1 = nullptr;
    QLabel* Label9 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLabel* Label6 = nullptr;
    QCheckBox* Check1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Text2 = nullptr;
    UpDown* UpDown2 = nullptr;
    QLabel* Label7 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QLabel* Label10 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLabel* Label12 = nullptr;
    QLineEdit* Text5 = nullptr;
    QLabel* Label13 = nullptr;
    QCheckBox* Check2 = nullptr;
    QPushButton* Command3 = nullptr; // 編集
    QPushButton* cmdMailServer = nullptr; // 詳細…: the mail server's port, security and login
    QGroupBox* Frame4 = nullptr;
    QLabel* Label15 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPushButton* Command1 = nullptr; // OK
    QPushButton* Command2 = nullptr; // Cancel

public slots:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Combo1_Change();

private:
    void createControls();
    void Load();
    // The number in a spinner's box, or nothing after telling the user what the box takes.
    std::optional<qint16> numberIn(QLineEdit* box, const UpDown* spinner, const QString& caption);

    Settings& settings_;
    Prompts& prompts_;
    Actions actions_;
    // The server details as 詳細… left them: copied to the options only by OK.
    MailServerDetails mailServer_;
};
