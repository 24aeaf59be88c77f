#include "editors/frmForwarding.h"

#include "platform/Clock.h"
#include "platform/Prompts.h"
#include "platform/SecretStore.h"
#include "push/PushTargets.h"
#include "push/UrlSecret.h"
#include "push/WebhookPresets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kCaption = QStringLiteral("転送設定");
const QString kTokenCaption = QStringLiteral("トークン");
const QString kUrlSecretCaption = QStringLiteral("URL の秘密");
const QString kNoUrlSecret =
    QStringLiteral("URL の {secret} に入れる秘密がありません。「URL の秘密」に入れてください。");
const QString kSecretMoved =
    QStringLiteral("URL の秘密の部分は「URL の秘密」としてキーリングに保存し、URL には {secret} と書きます。");

QString headersText(const WebhookTarget& t) {
    QStringList lines;
    for (const auto& [name, value] : t.headers)
        lines << name + QStringLiteral(": ") + value;
    return lines.join(u'\n');
}

QList<QPair<QString, QString>> headersOf(const QString& text) {
    QList<QPair<QString, QString>> headers;
    for (const QString& line : text.split(u'\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype colon = line.indexOf(u':');
        // A line without a colon is kept as a name without a value: the check before saving names it.
        headers.append(colon < 0 ? qMakePair(line.trimmed(), QString())
                                 : qMakePair(line.left(colon).trimmed(), line.mid(colon + 1).trimmed()));
    }
    return headers;
}

QString outcomeText(const PushOutcome& o) {
    switch (o.kind) {
    case PushOutcome::Kind::Delivered:
        return QStringLiteral("届きました: ") + o.detail;
    case PushOutcome::Kind::Refused:
        return QStringLiteral("拒否されました: ") + o.detail;
    case PushOutcome::Kind::Retry:
        break;
    }
    // A test is sent once and never again: the words say what a page's delivery would do.
    return QStringLiteral("届きませんでした（転送のときは後で再送します）: ") + o.detail;
}

} // namespace

frmForwarding::frmForwarding(ForwardingEditorServices services, QWidget* parent)
    : QDialog(parent), s_(std::move(services)) {
    setWindowTitle(kCaption);
    buildControls();
    load();
}

frmForwarding::~frmForwarding() {
    if (testTarget_)
        testTarget_->abort();
}

void frmForwarding::buildControls() {
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    lstRules = new QListWidget(this);
    cmdAdd = new QPushButton(QStringLiteral("追加(&N)"), this);
    cmdRemove = new QPushButton(QStringLiteral("削除(&D)"), this);
    left->addWidget(lstRules);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(cmdAdd);
    listButtons->addWidget(cmdRemove);
    left->addLayout(listButtons);
    top->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* rule = new QFormLayout;
    txtName = new QLineEdit(this);
    cboCall = new QComboBox(this);
    cboCall->addItems({QStringLiteral("すべて"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    txtKeyword = new QLineEdit(this);
    chkMailOnly = new QCheckBox(QStringLiteral("メール転送依頼のみ"), this);
    cboKind = new QComboBox(this);
    cboKind->addItems({QStringLiteral("Webhook"), QStringLiteral("MQTT"), QStringLiteral("コマンド")});
    rule->addRow(QStringLiteral("名前"), txtName);
    rule->addRow(QStringLiteral("呼出種別"), cboCall);
    rule->addRow(QStringLiteral("キーワード"), txtKeyword);
    rule->addRow(QString(), chkMailOnly);
    rule->addRow(QStringLiteral("転送先"), cboKind);
    right->addLayout(rule);

    pages = new QStackedWidget(this);
    auto* webhook = new QWidget(pages);
    auto* w = new QFormLayout(webhook);
    cboPreset = new QComboBox(webhook);
    for (const WebhookPreset& p : webhookPresets())
        cboPreset->addItem(p.caption);
    cmdPreset = new QPushButton(QStringLiteral("ひな形を使う"), webhook);
    auto* presetRow = new QHBoxLayout;
    presetRow->addWidget(cboPreset, 1);
    presetRow->addWidget(cmdPreset);
    txtUrl = new QLineEdit(webhook);
    // Wide enough for a chat webhook's address to be read whole.
    txtUrl->setMinimumWidth(txtUrl->fontMetrics().horizontalAdvance(u'x') * 56);
    cmdMoveSecret = new QPushButton(QStringLiteral("キーリングへ移す"), webhook);
    auto* urlRow = new QHBoxLayout;
    urlRow->addWidget(txtUrl, 1);
    urlRow->addWidget(cmdMoveSecret);
    lblUrlSecret = new QLabel(webhook);
    lblUrlSecret->setWordWrap(true);
    cboMethod = new QComboBox(webhook);
    cboMethod->addItems({QStringLiteral("POST"), QStringLiteral("PUT")});
    txtHeaders = new QPlainTextEdit(webhook);
    txtBody = new QPlainTextEdit(webhook);
    chkInsecure = new QCheckBox(QStringLiteral("暗号化しない"), webhook);
    txtToken = new QLineEdit(webhook);
    txtToken->setEchoMode(QLineEdit::Password);
    txtToken->setPlaceholderText(QStringLiteral("変更しないときは空欄"));
    w->addRow(QStringLiteral("ひな形"), presetRow);
    w->addRow(QStringLiteral("URL"), urlRow);
    w->addRow(QString(), lblUrlSecret);
    w->addRow(QStringLiteral("メソッド"), cboMethod);
    w->addRow(QStringLiteral("ヘッダー"), txtHeaders);
    w->addRow(QStringLiteral("本文"), txtBody);
    w->addRow(QString(), chkInsecure);
    lblToken = new QLabel(kTokenCaption, webhook);
    w->addRow(lblToken, txtToken);
    pages->addWidget(webhook);

    auto* mqtt = new QWidget(pages);
    auto* m = new QFormLayout(mqtt);
    txtHost = new QLineEdit(mqtt);
    spnPort = new QSpinBox(mqtt);
    spnPort->setRange(1, 65535);
    chkTls = new QCheckBox(QStringLiteral("TLS"), mqtt);
    txtCaFile = new QLineEdit(mqtt);
    txtCaFile->setPlaceholderText(QStringLiteral("空欄: システムの証明書ストア"));
    auto* caBrowse = new QPushButton(QStringLiteral("参照..."), mqtt);
    auto* caRow = new QHBoxLayout;
    caRow->addWidget(txtCaFile, 1);
    caRow->addWidget(caBrowse);
    txtUser = new QLineEdit(mqtt);
    txtPassword = new QLineEdit(mqtt);
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setPlaceholderText(QStringLiteral("変更しないときは空欄"));
    txtTopic = new QLineEdit(mqtt);
    m->addRow(QStringLiteral("ホスト"), txtHost);
    m->addRow(QStringLiteral("ポート"), spnPort);
    m->addRow(QString(), chkTls);
    m->addRow(QStringLiteral("CA ファイル"), caRow);
    m->addRow(QStringLiteral("ユーザー"), txtUser);
    m->addRow(QStringLiteral("パスワード"), txtPassword);
    m->addRow(QStringLiteral("トピック"), txtTopic);
    pages->addWidget(mqtt);

    auto* command = new QWidget(pages);
    auto* c = new QFormLayout(command);
    txtProgram = new QLineEdit(command);
    auto* programBrowse = new QPushButton(QStringLiteral("参照..."), command);
    auto* programRow = new QHBoxLayout;
    programRow->addWidget(txtProgram, 1);
    programRow->addWidget(programBrowse);
    txtArgs = new QPlainTextEdit(command);
    spnTimeout = new QSpinBox(command);
    spnTimeout->setRange(1, 24 * 3600);
    spnTimeout->setSuffix(QStringLiteral(" 秒"));
    c->addRow(QStringLiteral("プログラム"), programRow);
    c->addRow(QStringLiteral("引数（1 行に 1 つ）"), txtArgs);
    c->addRow(QStringLiteral("制限時間"), spnTimeout);
    pages->addWidget(command);
    right->addWidget(pages);

    auto* hint = new QLabel(
        QStringLiteral("置き換え: {text} {date} {time} {call} {number} {state} {station} {key}、URL では {secret}"),
        this);
    hint->setWordWrap(true);
    right->addWidget(hint);
    cmdTest = new QPushButton(QStringLiteral("テスト送信(&S)"), this);
    lblTestResult = new QLabel(this);
    lblTestResult->setWordWrap(true);
    lblTestResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(cmdTest);
    testRow->addWidget(lblTestResult, 1);
    right->addLayout(testRow);
    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    // Enter in a box is OK, as in any dialog (without this the first button, 追加, took it).
    cmdOk->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    auto* okRow = new QHBoxLayout;
    okRow->addStretch(1);
    okRow->addWidget(cmdOk);
    okRow->addWidget(cmdCancel);
    right->addLayout(okRow);
    top->addLayout(right, 3);

    connect(lstRules, &QListWidget::currentRowChanged, this, &frmForwarding::showRule);
    connect(cmdAdd, &QPushButton::clicked, this, &frmForwarding::addRule);
    connect(cmdRemove, &QPushButton::clicked, this, &frmForwarding::removeRule);
    connect(cboKind, &QComboBox::currentIndexChanged, pages, &QStackedWidget::setCurrentIndex);
    connect(txtName, &QLineEdit::textEdited, this, [this](const QString& name) {
        if (QListWidgetItem* item = lstRules->currentItem())
            item->setText(name);
    });
    connect(chkTls, &QCheckBox::toggled, this, [this](bool on) {
        // The broker's usual port follows the choice while the port is the other usual one.
        if (!showing_ && spnPort->value() == (on ? MqttTarget::kPlainPort : MqttTarget::kTlsPort))
            spnPort->setValue(on ? MqttTarget::kTlsPort : MqttTarget::kPlainPort);
    });
    connect(cmdPreset, &QPushButton::clicked, this, &frmForwarding::applyPreset);
    // An address typed or pasted with its secret in it gives the secret up when the user leaves the
    // box (or saves, or tests); one opened from a hand-written file stays as it is unless asked.
    connect(txtUrl, &QLineEdit::textEdited, this, [this] { urlEdited_ = true; });
    connect(txtUrl, &QLineEdit::textChanged, this, &frmForwarding::showUrlSecret);
    connect(txtUrl, &QLineEdit::editingFinished, this, [this] {
        if (urlEdited_)
            moveUrlSecret();
    });
    connect(cmdMoveSecret, &QPushButton::clicked, this, &frmForwarding::moveUrlSecret);
    connect(caBrowse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("CA ファイル"), txtCaFile->text());
        if (!file.isEmpty())
            txtCaFile->setText(file);
    });
    connect(programBrowse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("プログラム"), txtProgram->text());
        if (!file.isEmpty())
            txtProgram->setText(file);
    });
    connect(cmdTest, &QPushButton::clicked, this, &frmForwarding::runTest);
    connect(cmdOk, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    showUrlSecret(); // nothing to say yet: the line and キーリングへ移す hidden
}

void frmForwarding::tell(const QString& text) {
    s_.prompts.show(text, kCaption, Prompts::Icon::Exclamation, Prompts::Buttons::Ok);
}

void frmForwarding::load() {
    const forwardrules::Loaded loaded = forwardrules::load(s_.rulesFile);
    if (loaded.exists && !loaded.parsed.ok)
        tell(QStringLiteral("%1 を読めません（%2 行目: %3）。OK で保存すると、このファイルは置き換えられます。")
                 .arg(forwardrules::kFileName)
                 .arg(loaded.parsed.line)
                 .arg(loaded.parsed.reason));
    rawTop_ = loaded.parsed.ok ? loaded.parsed.rawTop : QJsonObject();
    for (const ForwardRule& r : loaded.parsed.rules) {
        held_.append({r, r.name, std::nullopt});
        lstRules->addItem(r.name);
    }
    if (!held_.isEmpty())
        lstRules->setCurrentRow(0);
    else
        showRule(-1);
}

void frmForwarding::showRule(int row) {
    takeRule();
    current_ = row;
    const bool has = row >= 0 && row < held_.size();
    for (QWidget* wdg : std::initializer_list<QWidget*>{txtName, cboCall, txtKeyword, chkMailOnly, cboKind, pages,
                                                        cmdTest, cmdRemove})
        wdg->setEnabled(has);
    if (!has)
        return;
    showing_ = true;
    secretMoved_ = false;
    const Held& h = held_[row];
    const ForwardRule& r = h.rule;
    txtName->setText(r.name);
    cboCall->setCurrentIndex(r.filter.call.isEmpty() ? 0 : std::max(0, cboCall->findText(r.filter.call)));
    txtKeyword->setText(r.filter.keyword);
    chkMailOnly->setChecked(r.filter.mailRequestsOnly);
    cboKind->setCurrentIndex(static_cast<int>(r.kind));
    pages->setCurrentIndex(static_cast<int>(r.kind));
    txtUrl->setText(r.webhook.url);
    cboMethod->setCurrentIndex(std::max(0, cboMethod->findText(r.webhook.method)));
    txtHeaders->setPlainText(headersText(r.webhook));
    txtBody->setPlainText(r.webhook.body);
    chkInsecure->setChecked(r.webhook.insecure);
    txtHost->setText(r.mqtt.host);
    spnPort->setValue(r.mqtt.port);
    chkTls->setChecked(r.mqtt.tls);
    txtCaFile->setText(r.mqtt.caFile);
    txtUser->setText(r.mqtt.user);
    txtTopic->setText(r.mqtt.topic);
    txtProgram->setText(r.command.program);
    txtArgs->setPlainText(r.command.args.join(u'\n'));
    spnTimeout->setValue(r.command.timeoutSeconds);
    // A secret is never shown: the boxes show what was typed in this session, else nothing.
    const QString typed = h.secret.value_or(QString());
    txtToken->setText(r.kind == ForwardRule::Kind::Webhook ? typed : QString());
    txtPassword->setText(r.kind == ForwardRule::Kind::Mqtt ? typed : QString());
    urlEdited_ = false;
    keyringHasSecret_.reset();
    showing_ = false;
    showUrlSecret();
    // A saved rule whose URL needs its secret: whether the keyring has one is said under the URL.
    if (r.kind == ForwardRule::Kind::Webhook && r.webhook.secretInUrl() && !h.secret && !h.savedName.isEmpty())
        s_.secrets.readSecret(ForwardRule::secretKeyOf(h.savedName),
                              [alive = QPointer<frmForwarding>(this), row](SecretStore::Status status, const QString&) {
                                  if (!alive || alive->current_ != row)
                                      return;
                                  alive->keyringHasSecret_ = status == SecretStore::Status::Ok;
                                  alive->showUrlSecret();
                              });
}

void frmForwarding::showUrlSecret() {
    const QString url = txtUrl->text().trimmed();
    const bool inUrl = urlsecret::uses(url);
    lblToken->setText(inUrl ? kUrlSecretCaption : kTokenCaption);
    const bool literal = !inUrl && urlsecret::split(url).has_value();
    cmdMoveSecret->setVisible(literal);
    QString line;
    if (literal)
        line = QStringLiteral("この URL には秘密の部分がそのまま入っていて、ファイルにもそのまま書かれます。");
    else if (inUrl && keyringHasSecret_ == false && txtToken->text().isEmpty())
        line = QStringLiteral("キーリングにこの規則の秘密がありません。「URL の秘密」に入れるまで転送は保留されます。");
    else if (inUrl)
        line = secretMoved_ ? kSecretMoved
                            : QStringLiteral("{secret} には、キーリングに保存した「URL の秘密」が送信のときだけ入ります。");
    lblUrlSecret->setText(line);
    lblUrlSecret->setVisible(!line.isEmpty());
}

bool frmForwarding::moveUrlSecret() {
    const std::optional<urlsecret::Split> split = urlsecret::split(txtUrl->text());
    if (!split)
        return false;
    urlEdited_ = false;
    txtToken->setText(split->secret);
    secretMoved_ = true;
    txtUrl->setText(split->url);
    return true;
}

void frmForwarding::takeRule() {
    if (current_ < 0 || current_ >= held_.size())
        return;
    if (urlEdited_)
        moveUrlSecret();
    Held& h = held_[current_];
    ForwardRule& r = h.rule;
    r.name = txtName->text().trimmed();
    r.filter.call = cboCall->currentIndex() == 0 ? QString() : cboCall->currentText();
    r.filter.keyword = txtKeyword->text();
    r.filter.mailRequestsOnly = chkMailOnly->isChecked();
    r.kind = static_cast<ForwardRule::Kind>(cboKind->currentIndex());
    r.webhook.url = txtUrl->text().trimmed();
    r.webhook.method = cboMethod->currentText();
    r.webhook.headers = headersOf(txtHeaders->toPlainText());
    r.webhook.body = txtBody->toPlainText();
    r.webhook.insecure = chkInsecure->isChecked();
    r.mqtt.host = txtHost->text().trimmed();
    r.mqtt.port = spnPort->value();
    r.mqtt.tls = chkTls->isChecked();
    r.mqtt.caFile = txtCaFile->text().trimmed();
    r.mqtt.user = txtUser->text().trimmed();
    r.mqtt.topic = txtTopic->text().trimmed();
    r.command.program = txtProgram->text().trimmed();
    r.command.args = txtArgs->toPlainText().split(u'\n');
    while (!r.command.args.isEmpty() && r.command.args.constLast().isEmpty())
        r.command.args.removeLast();
    r.command.timeoutSeconds = spnTimeout->value();
    const QString typed = r.kind == ForwardRule::Kind::Webhook ? txtToken->text()
                          : r.kind == ForwardRule::Kind::Mqtt  ? txtPassword->text()
                                                               : QString();
    if (!typed.isEmpty())
        h.secret = typed;
}

QList<ForwardRule> frmForwarding::currentRules() {
    takeRule();
    QList<ForwardRule> rules;
    for (const Held& h : std::as_const(held_))
        rules.append(h.rule);
    return rules;
}

void frmForwarding::addRule() {
    takeRule();
    ForwardRule r;
    QString name = QStringLiteral("rule");
    for (int n = 2; std::any_of(held_.begin(), held_.end(), [&](const Held& h) { return h.rule.name == name; }); ++n)
        name = QStringLiteral("rule%1").arg(n);
    r.name = name;
    r.webhook.headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    r.webhook.body = QStringLiteral("{\"text\": \"{text}\", \"at\": \"{date} {time}\"}");
    held_.append({r, QString(), std::nullopt});
    current_ = -1; // the form holds nothing to take until the new row is shown
    lstRules->addItem(name);
    lstRules->setCurrentRow(lstRules->count() - 1);
    // The new rule's name is the first thing to give it.
    txtName->setFocus();
    txtName->selectAll();
}

void frmForwarding::removeRule() {
    const int row = lstRules->currentRow();
    if (row < 0)
        return;
    current_ = -1;
    // Its entry in the keyring is deleted on OK; Cancel keeps the rule and its secret.
    if (!held_[row].savedName.isEmpty())
        removed_ << held_[row].savedName;
    held_.removeAt(row);
    delete lstRules->takeItem(row);
    showRule(lstRules->currentRow());
}

void frmForwarding::applyPreset() {
    const int i = cboPreset->currentIndex();
    if (i < 0 || i >= webhookPresets().size())
        return;
    const WebhookTarget& t = webhookPresets().at(i).target;
    // A chat address already given in the preset's form stays (its secret moved out); any other
    // address gives way to the preset's example.
    const urlsecret::Form form = urlsecret::formOf(t.url);
    if (form == urlsecret::Form::None || urlsecret::formOf(txtUrl->text()) != form)
        txtUrl->setText(t.url);
    else
        moveUrlSecret();
    cboMethod->setCurrentIndex(std::max(0, cboMethod->findText(t.method)));
    txtHeaders->setPlainText(headersText(t));
    txtBody->setPlainText(t.body);
}

bool frmForwarding::save() {
    const QList<ForwardRule> rules = currentRules();
    QStringList names;
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const ForwardRule& r = rules[i];
        QString problem = forwardrules::problemOf(r);
        if (problem.isEmpty() && names.contains(r.name))
            problem = QStringLiteral("同じ名前の規則がほかにあります。");
        // A new rule whose URL needs its secret and has none would only wait: the editor asks for it.
        // (A saved rule may have it in the keyring already.)
        if (problem.isEmpty() && r.kind == ForwardRule::Kind::Webhook && r.webhook.secretInUrl() &&
            !held_[i].secret && held_[i].savedName.isEmpty())
            problem = kNoUrlSecret;
        if (!problem.isEmpty()) {
            lstRules->setCurrentRow(static_cast<int>(i));
            tell(QStringLiteral("規則「%1」を保存できません: %2").arg(r.name, problem));
            return false;
        }
        names << r.name;
    }
    QString error;
    if (!forwardrules::save(s_.rulesFile, rules, rawTop_, &error)) {
        tell(QStringLiteral("%1 を保存できません: %2").arg(s_.rulesFile, error));
        return false;
    }
    storeSecrets([reload = s_.reload] {
        if (reload)
            reload();
    });
    for (Held& h : held_) {
        h.savedName = h.rule.name;
        h.secret.reset();
    }
    removed_.clear();
    return true;
}

namespace {

// One rule's key in the keyring as OK leaves it.
struct KeyPlan {
    QString name;                  // the rule's name now
    QString oldName;               // the name it was saved under, when renamed; else empty
    std::optional<QString> secret; // to write under the name now
    bool clear = false;            // nothing to put there: the key is emptied
    bool moved = false;            // the secret is under the name now: the old name's entry may go
};

// The keyring's answers of one step, counted; the next step starts after the last.
struct Step {
    int pending = 1; // the step's own start, ended by done() after its requests
    std::function<void()> next;
    void done() {
        if (--pending == 0 && next)
            next();
    }
};

} // namespace

// OK brings the keyring in line with the rules saved, in steps, so that no answer can overtake
// another (two rules that swap names, a new rule taking a removed one's name):
// 1. renamed rules given no new secret have theirs read under their old names;
// 2. each rule's key gets its secret: the one typed, else the one read under its old name; a rule
//    with neither (a new rule, or one whose old name held nothing) has its key emptied, so that it
//    does not take up a secret left behind by another rule of that name;
// 3. the entries no rule uses any more are deleted: those of removed rules, and a renamed rule's old
//    one once its secret is written under the new name (not when the keyring refused either).
// A cancelled dialog reaches none of this. `then` runs when the keyring has answered every request.
void frmForwarding::storeSecrets(std::function<void()> then) {
    // The keyring may answer after the dialog has closed: the answers reach only what outlives it.
    SecretStore& store = s_.secrets;
    Prompts& prompts = s_.prompts;
    auto plans = std::make_shared<QList<KeyPlan>>();
    QSet<QString> current;
    for (const Held& h : std::as_const(held_)) {
        KeyPlan p{h.rule.name, {}, h.secret};
        if (!h.savedName.isEmpty() && h.savedName != h.rule.name)
            p.oldName = h.savedName;
        else if (h.savedName.isEmpty() && !h.secret)
            p.clear = true;
        plans->append(p);
        current.insert(h.rule.name);
    }
    QStringList gone; // the names whose entries go in step 3 unless a move keeps them
    for (const QString& name : std::as_const(removed_))
        if (!current.contains(name) && !gone.contains(name))
            gone << name;
    for (const KeyPlan& p : std::as_const(*plans))
        if (!p.oldName.isEmpty() && !current.contains(p.oldName) && !gone.contains(p.oldName))
            gone << p.oldName;

    auto unsaved = std::make_shared<bool>(false); // a secret could not be read or written
    auto kept = std::make_shared<QStringList>();   // rules whose entries the keyring would not delete
    const auto failed = [](SecretStore::Status status) {
        return status == SecretStore::Status::Unavailable || status == SecretStore::Status::Failed;
    };
    const auto finish = [&prompts, unsaved, kept, then = std::move(then)] {
        if (*unsaved)
            prompts.show(QStringLiteral("キーリングに保存できないため、トークン、パスワードと URL の秘密は保存されません。"
                                        "トークンやパスワードのない規則は認証なしで送り、URL の秘密のない規則は"
                                        "転送を保留します。"),
                         kCaption, Prompts::Icon::Exclamation, Prompts::Buttons::Ok);
        if (!kept->isEmpty())
            prompts.show(QStringLiteral("キーリングが削除を断ったため、規則「%1」の秘密がキーリングに残っています。")
                             .arg(kept->join(QStringLiteral("」「"))),
                         kCaption, Prompts::Icon::Exclamation, Prompts::Buttons::Ok);
        if (then)
            then();
    };
    // A delete the keyring refused is told; with no keyring at all (Unavailable) there is nothing
    // to tell: it cannot be reached to hold the entry or to delete it.
    const auto deleteStep = [&store, plans, gone, kept, finish] {
        auto step = std::make_shared<Step>();
        step->next = finish;
        for (const QString& name : gone) {
            const bool stays = std::any_of(plans->cbegin(), plans->cend(),
                                           [&](const KeyPlan& p) { return p.oldName == name && !p.moved; });
            if (stays)
                continue;
            ++step->pending;
            store.deleteSecret(ForwardRule::secretKeyOf(name), [step, kept, name](SecretStore::Status status) {
                if (status == SecretStore::Status::Failed)
                    kept->append(name);
                step->done();
            });
        }
        step->done();
    };
    const auto writeStep = [&store, plans, unsaved, kept, failed, deleteStep] {
        auto step = std::make_shared<Step>();
        step->next = deleteStep;
        for (qsizetype i = 0; i < plans->size(); ++i) {
            const KeyPlan& p = plans->at(i);
            const QString key = ForwardRule::secretKeyOf(p.name);
            if (p.secret) {
                ++step->pending;
                store.writeSecret(key, *p.secret, [step, plans, unsaved, failed, i](SecretStore::Status status) {
                    if (failed(status))
                        *unsaved = true;
                    else
                        (*plans)[i].moved = true;
                    step->done();
                });
            } else if (p.clear) {
                ++step->pending;
                store.deleteSecret(key, [step, kept, name = p.name](SecretStore::Status status) {
                    if (status == SecretStore::Status::Failed)
                        kept->append(name);
                    step->done();
                });
            }
        }
        step->done();
    };
    auto readStep = std::make_shared<Step>();
    readStep->next = writeStep;
    for (qsizetype i = 0; i < plans->size(); ++i) {
        const KeyPlan& p = plans->at(i);
        if (p.oldName.isEmpty() || p.secret)
            continue;
        ++readStep->pending;
        store.readSecret(ForwardRule::secretKeyOf(p.oldName),
                         [readStep, plans, unsaved, i](SecretStore::Status status, const QString& secret) {
                             KeyPlan& plan = (*plans)[i];
                             if (status == SecretStore::Status::Ok)
                                 plan.secret = secret;
                             else if (status == SecretStore::Status::NotFound)
                                 plan.clear = plan.moved = true; // nothing to move: the old entry is gone already
                             else if (status == SecretStore::Status::Failed)
                                 *unsaved = true; // the old entry stays; the rule goes without its secret
                             // Unavailable: no keyring holds an old entry to move.
                             readStep->done();
                         });
    }
    readStep->done();
}

void frmForwarding::runTest() {
    takeRule();
    if (current_ < 0 || current_ >= held_.size())
        return;
    const Held h = held_[current_];
    const QString problem = forwardrules::problemOf(h.rule);
    if (!problem.isEmpty()) {
        lblTestResult->setText(problem);
        emit testEnded();
        return;
    }
    cmdTest->setEnabled(false);
    lblTestResult->setText(QStringLiteral("送信中..."));
    const auto start = [this, rule = h.rule](const QString& secret) {
        if (testTarget_)
            testTarget_->abort();
        if (rule.kind == ForwardRule::Kind::Webhook && rule.webhook.secretInUrl() && secret.isEmpty()) {
            lblTestResult->setText(kNoUrlSecret);
            cmdTest->setEnabled(true);
            emit testEnded();
            return;
        }
        // Outside the outbox: nothing is recorded, retried or logged.
        testTarget_ = makePushTarget(rule, secret, s_.clock, testTurns_);
        connect(testTarget_.get(), &PushTarget::finished, this, [this](const PushOutcome& o) {
            lblTestResult->setText(outcomeText(o));
            cmdTest->setEnabled(true);
            emit testEnded();
        });
        testTarget_->attempt(samplePage(s_.station, s_.clock.now()));
    };
    if (h.secret || h.savedName.isEmpty()) {
        start(h.secret.value_or(QString()));
        return;
    }
    s_.secrets.readSecret(ForwardRule::secretKeyOf(h.savedName),
                          [start, alive = QPointer<frmForwarding>(this)](SecretStore::Status status, const QString& secret) {
                              if (alive)
                                  start(status == SecretStore::Status::Ok ? secret : QString());
                          });
}
