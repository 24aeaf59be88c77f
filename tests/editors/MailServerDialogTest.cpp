// The mail server's details: the 詳細… button of the settings dialog, and the dialog it opens,
// through their real widgets.
#include "editors/frmMailPassword.h"
#include "editors/frmMailServer.h"
#include "editors/frmSetting.h"
#include "mail/MailPassword.h"
#include "mail/SmtpDialogue.h"
#include "settings/Settings.h"
#include "support/FakeSecretStore.h"
#include "support/NoticeRecorder.h"
#include "support/PromptRecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct DetailsRig {
    QTemporaryDir dir;
    QSettings store{dir.filePath(u"Vorlix.conf"_s), QSettings::IniFormat};
    Settings settings{store};
    PromptRecorder prompts;
    NoticeRecorder notices;
    FakeSecretStore keyring;
    MailPassword password{keyring, notices};
};

// The details dialog edits the settings dialog's pending values only; a refused OK leaves them.
TEST(MailServerDialog, OkCopiesTheDetailsToThePendingValuesAndRefusesWhatCannotWork) {
    PromptRecorder prompts;
    MailServerDetails pending{25, u"none"_s, QString(), QString()};
    frmMailServer dialog(pending, false, prompts);
    dialog.show();
    EXPECT_EQ(dialog.txtPort->text(), u"25"_s);
    EXPECT_EQ(dialog.cboSecurity->currentData().toString(), u"none"_s);
    EXPECT_TRUE(dialog.txtPassword->placeholderText().isEmpty());

    const QString portRule = u"ポート番号は 1 から 65535 までの数で入力してください。"_s;
    struct Refused {
        QString port;
        QString security;
        QString user;
        QString said;
    };
    for (const Refused& r :
         {Refused{u"70000"_s, u"none"_s, QString(), portRule},
          Refused{u"①"_s, u"none"_s, QString(), portRule}, Refused{u"25²"_s, u"none"_s, QString(), portRule},
          // a login over a plain connection, refused with the session's own words
          Refused{u"25"_s, u"none"_s, u"taro"_s, SmtpDialogue::kLoginNeedsTls}}) {
        prompts.shown.clear();
        dialog.txtPort->setText(r.port);
        dialog.cboSecurity->setCurrentIndex(dialog.cboSecurity->findData(r.security));
        dialog.txtUser->setText(r.user);
        dialog.cmdOk->click();
        ASSERT_EQ(prompts.shown.size(), 1u) << qPrintable(r.port) << " " << qPrintable(r.user);
        EXPECT_EQ(prompts.shown[0].text, r.said);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(pending.port, 25);
        EXPECT_TRUE(pending.user.isEmpty());
    }

    prompts.shown.clear();
    dialog.txtPort->setText(u"５８７"_s); // full-width, as the settings dialog's boxes take them
    dialog.cboSecurity->setCurrentIndex(dialog.cboSecurity->findData(u"starttls"_s));
    dialog.txtUser->setText(u" taro "_s);
    dialog.txtPassword->setText(u"s3cret"_s);
    dialog.cmdOk->click();
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(pending.port, 587);
    EXPECT_EQ(pending.security, u"starttls"_s);
    EXPECT_EQ(pending.user, u"taro"_s);
    EXPECT_EQ(pending.password, u"s3cret"_s);

    // Opened again, an empty password box keeps the password typed before.
    frmMailServer again(pending, false, prompts);
    EXPECT_EQ(again.txtPort->text(), u"587"_s);
    EXPECT_EQ(again.txtPassword->placeholderText(), u"(保存済み)"_s);
    again.cmdOk->click();
    EXPECT_EQ(pending.password, u"s3cret"_s);
}

// 詳細… inside the settings dialog: its values wait for 環境設定 OK, which files the password under
// the server and user it makes current; Cancel drops them.
struct SettingsWithDetails {
    DetailsRig& rig;
    QPointer<frmSetting> window;
    // What the user does in 詳細… before its OK.
    std::function<void(frmMailServer&)> inDetails;

    explicit SettingsWithDetails(DetailsRig& r) : rig(r) {
        window = new frmSetting(rig.settings, rig.prompts,
                                {{},
                                 {},
                                 [this](MailServerDetails& pending) {
                                     frmMailServer details(pending, !rig.password.password().isEmpty(),
                                                           rig.prompts, window);
                                     details.show();
                                     inDetails(details);
                                     details.cmdOk->click();
                                 },
                                 [this](const QString& user, const QString& server, const QString& password) {
                                     rig.password.set(user, server, password);
                                 }});
        window->show();
    }
    ~SettingsWithDetails() { delete window; }
};

TEST(MailServerDialog, TheSettingsDialogsOkMakesTheDetailsCurrentAndCancelDropsThem) {
    DetailsRig rig;
    rig.settings.Server = u"old.example.jp"_s;
    {
        SettingsWithDetails s(rig);
        s.inDetails = [](frmMailServer& d) { d.txtPort->setText(u"2526"_s); };
        s.window->cmdMailServer->click();
        EXPECT_EQ(rig.settings.MailPort, 25); // nothing before the settings dialog's OK
        s.window->Command2->click();
    }
    EXPECT_EQ(rig.settings.MailPort, 25);
    {
        SettingsWithDetails s(rig);
        s.inDetails = [](frmMailServer& d) {
            EXPECT_EQ(d.txtPort->text(), u"25"_s); // the cancelled 2526 is gone
            d.txtPort->setText(u"465"_s);
            d.cboSecurity->setCurrentIndex(d.cboSecurity->findData(u"tls"_s));
            d.txtUser->setText(u"taro"_s);
            d.txtPassword->setText(u"s3cret"_s);
        };
        // A first set-up: the server is typed in the same visit as the login.
        s.window->Text3->setText(u"smtp.example.jp"_s);
        s.window->cmdMailServer->click();
        EXPECT_TRUE(rig.keyring.secrets.isEmpty());
        EXPECT_TRUE(rig.password.password().isEmpty());
        s.window->Command1->click();
        EXPECT_TRUE(rig.prompts.shown.empty());
    }
    EXPECT_EQ(rig.settings.Server, u"smtp.example.jp"_s);
    EXPECT_EQ(rig.settings.MailPort, 465);
    EXPECT_EQ(rig.settings.MailSecurity, u"tls"_s);
    EXPECT_EQ(rig.settings.MailUser, u"taro"_s);
    EXPECT_EQ(rig.keyring.secrets.keys(), QStringList{MailPassword::keyOf(u"taro"_s, u"smtp.example.jp"_s)});
    EXPECT_EQ(rig.keyring.secrets.value(MailPassword::keyOf(u"taro"_s, u"smtp.example.jp"_s)), u"s3cret"_s);
    EXPECT_EQ(rig.password.password(), u"s3cret"_s);

    // The settings file gets the three options and never the password.
    ASSERT_TRUE(rig.settings.writeOptions());
    QFile conf(rig.store.fileName());
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    const QByteArray text = conf.readAll();
    EXPECT_TRUE(text.contains("MailPort=\" 465\"")) << text.data();
    EXPECT_TRUE(text.contains("MailSecurity=tls"));
    EXPECT_TRUE(text.contains("MailUser=taro"));
    EXPECT_FALSE(text.contains("s3cret"));
}

TEST(MailServerDialog, TheSettingsDialogsDetailsButtonOpensIt) {
    DetailsRig rig;
    int opened = 0;
    frmSetting withButton(rig.settings, rig.prompts, {{}, {}, [&](MailServerDetails&) { ++opened; }, {}});
    ASSERT_NE(withButton.cmdMailServer, nullptr);
    EXPECT_EQ(withButton.cmdMailServer->text(), u"詳細…"_s);
    withButton.cmdMailServer->click();
    EXPECT_EQ(opened, 1);
    frmSetting without(rig.settings, rig.prompts, {{}, {}, {}, {}});
    EXPECT_EQ(without.cmdMailServer, nullptr);
}

// At start, when the keyring cannot give the password, a window asks for it without holding the
// program: the start-up goes on while it is open, and OK hands the password on.
TEST(MailPasswordPrompt, AsksAtStartWhenTheKeyringCannotGiveThePassword) {
    struct Case {
        const char* name;
        bool keyring;
        bool stored;
        bool asked;
    };
    for (const Case& c :
         {Case{"no keyring", false, false, true}, Case{"none in the keyring", true, false, true},
          Case{"from the keyring", true, true, false}}) {
        DetailsRig rig;
        QWidget window;
        rig.settings.Server = u"smtp.example.jp"_s;
        rig.settings.MailUser = u"taro"_s;
        rig.keyring.available = c.keyring;
        if (c.stored)
            rig.keyring.secrets.insert(MailPassword::keyOf(u"taro"_s, u"smtp.example.jp"_s), u"kept"_s);
        QString handedOn;
        QObject::connect(&rig.password, &MailPassword::changed, [&](const QString& p) { handedOn = p; });
        frmMailPassword::askWhenNeeded(rig.password, rig.settings.MailUser, rig.settings.Server, &window);
        rig.password.load(rig.settings.MailUser, rig.settings.Server);
        // load() has returned with the window open: no modal loop holds the window thread.
        QPointer<frmMailPassword> prompt = window.findChild<frmMailPassword*>();
        EXPECT_EQ(prompt != nullptr, c.asked) << c.name;
        if (!prompt) {
            EXPECT_EQ(handedOn, u"kept"_s) << c.name;
            continue;
        }
        EXPECT_TRUE(prompt->isVisible()) << c.name;
        EXPECT_FALSE(prompt->isModal()) << c.name;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.name;
        EXPECT_TRUE(prompt->lblPrompt->text().contains(u"taro"_s)) << c.name;
        EXPECT_EQ(prompt->txtPassword->echoMode(), QLineEdit::Password) << c.name;
        QTest::keyClicks(prompt->txtPassword, u"typed"_s);
        prompt->cmdOk->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(prompt.isNull()) << c.name;
        EXPECT_EQ(handedOn, u"typed"_s) << c.name;
        EXPECT_EQ(rig.password.password(), u"typed"_s) << c.name;
        // Kept in the keyring when there is one, else in memory only.
        EXPECT_EQ(rig.keyring.secrets.contains(MailPassword::keyOf(u"taro"_s, u"smtp.example.jp"_s)),
                  c.keyring)
            << c.name;
    }
}

} // namespace
