#pragma once

#include <QString>

class QSettings;

// The program's settings: the main window's placement (section "Settings") and the options
// of section "Pager". Read once at start-up, changed in memory, written once at a normal exit.
class Settings final {
public:
    struct Placement {
        float MainLeft = 1000;
        float MainTop = 1000;
        float MainWidth = 6500;
        float MainHeight = 6500;
    };

    explicit Settings(QSettings& store);

    Placement readPlacement() const;
    void writePlacement(const Placement& placement);

    // The fourteen designed options and the program's own ("WebMap", "HistoryDays", "Notify",
    // "CloseToTray"), read and written in the order of their keys.
    void readOptions();
    // Writes the options and saves the store (with the placement written before). False when the
    // store could not be saved.
    bool writeOptions();
    // Where the store lies, for telling the user.
    QString storeLocation() const;

    // The options in memory, named by their keys.
    QString Size = QStringLiteral("small");
    QString Color = QStringLiteral("BLUE");
    qint16 Velocity = 50;
    qint16 MsgNum = 10;
    qint16 Check = 1;
    qint16 Alarm = 1;
    qint16 Medium_Interval = 50;
    QString Server;
    QString MailAddress;
    QString Tavicall;
    qint16 Signature = 1;
    QString SepalateType = QStringLiteral("none");
    qint16 TimeLag = 2;
    QString MapType = QStringLiteral("使用しない");
    // How many hours a mail that cannot be delivered is tried again.
    qint16 MailRetryHours = 48;
    // The mail server's port (1 to 65535), its security ("none", "starttls", "tls") and the login
    // user (empty: no login). The password is kept by the desktop's keyring, never here.
    int MailPort = 25;
    QString MailSecurity = QStringLiteral("none");
    QString MailUser;
    // Beyond the designed options: 1 opens a map reference in a web map when no map program can be
    // reached, 0 leaves such a click without effect.
    qint16 WebMap = 1;
    // How many days a page stays in the history after its day; 0 keeps every page.
    qint16 HistoryDays = 0;
    // 1 raises a desktop notification for each arrival the check finds (beside the sound and the
    // dialog of "Alarm", and without depending on it); 0 raises none.
    qint16 Notify = 1;
    // 1 keeps the program running in the tray when the main window is closed (where the desktop has
    // a tray); 0 ends the program, as designed.
    qint16 CloseToTray = 0;
    // Which station forwarded a page, for the forwarding rules' payloads and topics; empty: the
    // computer's host name (see station()), and then not written.
    QString StationName;
    QString station() const;

    // A stored number: the leading decimal number of the text (leading blanks skipped, a text without
    // a number gives 0), rounded to the nearest integer with halves to the even neighbour, and clamped
    // to the 16-bit range.
    static qint16 parseNumber(const QString& text);
    // The stored form of a number: a blank before a value that is not negative ("50" is " 50").
    static QString numberText(qint16 value);
    // The shortest decimal text of a placement value in fixed notation ("1000", "300000", "1000.5").
    static QString placementText(float value);

private:
    QString readText(const QString& key, const QString& fallback) const;
    qint16 readNumber(const QString& key, qint16 fallback) const;

    QSettings& store_;
};
