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

    QGroupBox* Frame1 = nullptr;   // "ﾒｯｾｰｼﾞ外部表示": the display windows
    QLabel* Label3 = nullptr;      // "表示ﾒｯｾｰｼﾞ数" (messages shown)
    QLabel* Label4 = nullptr;      // "最新から" (from the newest)
    QLineEdit* Text1 = nullptr;    // messages shown on the display windows, "MsgNum", 0 to 400
    UpDown* UpDown1 = nullptr;     // the spinner of Text1
    QLabel* Label5 = nullptr;      // "件" (messages)
    QLabel* Label2 = nullptr;      // "表示速度" (display speed)
    QLabel* Label8 = nullptr;      // "遅い" (slow), left of HScroll1
    QScrollBar* HScroll1 = nullptr; // display speed, "Velocity", 0 to 100
    QLabel* Label9 = nullptr;      // "速い" (fast), right of HScroll1
    QGroupBox* Frame2 = nullptr;   // "新着ﾒｯｾｰｼﾞﾁｪｯｸ": the new-message check
    QLabel* Label6 = nullptr;      // "新着ﾒｯｾｰｼﾞ通知" (announce new messages)
    QCheckBox* Check1 = nullptr;   // announce new messages, "Alarm"
    QLabel* Label1 = nullptr;      // "新着ﾁｪｯｸ時間" (check interval)
    QLineEdit* Text2 = nullptr;    // minutes between checks, "Check", 1 to 10
    UpDown* UpDown2 = nullptr;     // the spinner of Text2
    QLabel* Label7 = nullptr;      // "分間隔" (minutes apart)
    QGroupBox* Frame3 = nullptr;   // "ｲﾝﾀｰﾈｯﾄﾒｰﾙ変換": mail forwarding
    QLabel* Label10 = nullptr;     // "ﾒｰﾙｻｰﾊﾞ名" (mail server)
    QLineEdit* Text3 = nullptr;    // the mail server, "Server"
    QLabel* Label12 = nullptr;     // "ﾒｰﾙｱﾄﾞﾚｽ" (mail address)
    QLineEdit* Text5 = nullptr;    // the sender's mail address, "MailAddress"
    QLabel* Label13 = nullptr;     // "ｼｸﾞﾈﾁｬ付加" (add the signature)
    QCheckBox* Check2 = nullptr;   // add signature.dat to each mail, "Signature"
    QPushButton* Command3 = nullptr; // 編集
    QPushButton* cmdMailServer = nullptr; // 詳細…: the mail server's port, security and login
    QGroupBox* Frame4 = nullptr;   // "地図ソフト": the map program
    QLabel* Label15 = nullptr;     // "ソフト名" (program name)
    QComboBox* Combo1 = nullptr;   // the map program, "MapType"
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
