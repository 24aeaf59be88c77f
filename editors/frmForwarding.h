#pragma once

#include "push/CommandDelivery.h"
#include "push/ForwardRules.h"
#include "push/PushTarget.h"

#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class Prompts;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class SecretStore;

struct ForwardingEditorServices {
    QString rulesFile; // forward.json
    SecretStore& secrets;
    Prompts& prompts;
    const Clock& clock;
    QString station; // for the test page
    // Reads the saved file into the forwarding in use.
    std::function<forwardrules::Loaded()> reload;
};

// 転送設定: the forwarding rules of forward.json, each with its name, filter and one target. OK
// checks every rule, writes the file atomically (members it does not know kept), files the tokens
// and passwords typed in under each rule's name in the keyring (never in the file), moves a renamed
// rule's secret to its new name, deletes the secrets of rules removed, and has the forwarding read
// the rules again. テスト送信 sends a sample page through the rule shown, outside
// the outbox, and shows the answer.
class frmForwarding final : public QDialog {
    Q_OBJECT
public:
    explicit frmForwarding(ForwardingEditorServices services, QWidget* parent = nullptr);
    ~frmForwarding() override;

    QListWidget* lstRules = nullptr; // the rules by name
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdRemove = nullptr;
    QLineEdit* txtName = nullptr;
    QComboBox* cboCall = nullptr; // すべて, A, B, C
    QLineEdit* txtKeyword = nullptr;
    QCheckBox* chkMailOnly = nullptr;
    QComboBox* cboKind = nullptr; // Webhook, MQTT, コマンド
    QStackedWidget* pages = nullptr;
    // Webhook
    QComboBox* cboPreset = nullptr;
    QPushButton* cmdPreset = nullptr;
    QLineEdit* txtUrl = nullptr;
    // Under the URL: what the editor did or can do with a secret in the address.
    QLabel* lblUrlSecret = nullptr;
    QPushButton* cmdMoveSecret = nullptr; // キーリングへ移す: a hand-written address's secret to the keyring
    QComboBox* cboMethod = nullptr;
    QPlainTextEdit* txtHeaders = nullptr; // "Name: value", one a line
    QPlainTextEdit* txtBody = nullptr;
    QCheckBox* chkInsecure = nullptr; // 暗号化しない
    QLabel* lblToken = nullptr;       // トークン, or URL の秘密 when the URL has "{secret}"
    QLineEdit* txtToken = nullptr;    // kept in the keyring; empty: unchanged
    // MQTT
    QLineEdit* txtHost = nullptr;
    QSpinBox* spnPort = nullptr;
    QCheckBox* chkTls = nullptr;
    QLineEdit* txtCaFile = nullptr;
    QLineEdit* txtUser = nullptr;
    QLineEdit* txtPassword = nullptr; // kept in the keyring; empty: unchanged
    QLineEdit* txtTopic = nullptr;
    // Command
    QLineEdit* txtProgram = nullptr;
    QPlainTextEdit* txtArgs = nullptr; // one argument a line
    QSpinBox* spnTimeout = nullptr;
    QPushButton* cmdTest = nullptr;
    QLabel* lblTestResult = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

    // The rules as the editor holds them now (the one shown taken from the form).
    QList<ForwardRule> currentRules();

    // OK: false (and the dialog stays) when a rule cannot be saved.
    bool save();
    void runTest();

signals:
    // A test has ended: the answer is in lblTestResult.
    void testEnded();

private:
    struct Held {
        ForwardRule rule;
        QString savedName;             // the name its secret is filed under; empty: a new rule
        std::optional<QString> secret; // typed in; nothing: as the keyring has it
    };

    void buildControls();
    void load();
    void showRule(int row);
    void takeRule();
    void addRule();
    void removeRule();
    void applyPreset();
    // A chat webhook's address with its secret in it: the secret goes to the token box (and so to
    // the keyring), the URL keeps "{secret}". True when it did.
    bool moveUrlSecret();
    void showUrlSecret();
    void storeSecrets(std::function<void()> then);
    void tell(const QString& text);

    ForwardingEditorServices s_;
    QList<Held> held_;
    QStringList removed_; // the saved names of rules removed since the last OK
    QJsonObject rawTop_;
    int current_ = -1;
    bool showing_ = false;
    bool urlEdited_ = false;   // the user has typed or pasted into the URL of the rule shown
    bool secretMoved_ = false; // its secret has gone from the URL to the token box
    // The keyring has been asked whether the rule shown has its secret: false when it has none.
    std::optional<bool> keyringHasSecret_;
    CommandTurns testTurns_;
    std::unique_ptr<PushTarget> testTarget_;
};
