// The mail server's details: the 詳細… button of the settings dialog, and the dialog it opens,
// through their real widgets.
#include "app/Settings.h"
#include "editors/frmMailPassword.h"
#include "editors/frmMailServer.h"
#include "editors/frmSetting.h"
#include "mail/MailPassword.h"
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

TEST(MailServerDialog, OkCopiesTheDetailsAndKeepsThePasswordInTheKeyringOnly) {
    DetailsRig rig;
    rig.settings.Server = u"smtp.example.jp"_s;
    frmMailServer dialog(rig.settings, rig.password, rig.prompts);
    dialog.show();
    EXPECT_EQ(dialog.txtPort->text(), u"25"_s);
    EXPECT_EQ(dialog.cboSecurity->currentData().toString(), u"none"_s);

    // A port out of range is refused and changes nothing.
    dialog.txtPort->setText(u"70000"_s);
    dialog.cmdOk->click();
    ASSERT_EQ(rig.prompts.shown.size(), 1u);
    EXPECT_EQ(rig.settings.MailPort, 25);
    EXPECT_TRUE(dialog.isVisible());

    dialog.txtPort->setText(u"587"_s);
    dialog.cboSecurity->setCurrentIndex(dialog.cboSecurity->findData(u"starttls"_s));
    dialog.txtUser->setText(u" taro "_s);
    dialog.txtPassword->setText(u"s3cret"_s);
    dialog.cmdOk->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(rig.settings.MailPort, 587);
    EXPECT_EQ(rig.settings.MailSecurity, u"starttls"_s);
    EXPECT_EQ(rig.settings.MailUser, u"taro"_s);
    EXPECT_EQ(rig.keyring.secrets.value(MailPassword::keyOf(u"taro"_s, u"smtp.example.jp"_s)), u"s3cret"_s);
    EXPECT_EQ(rig.password.password(), u"s3cret"_s);

    // The settings file gets the three options and never the password.
    ASSERT_TRUE(rig.settings.writeOptions());
    QFile conf(rig.store.fileName());
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    const QByteArray text = conf.readAll();
    EXPECT_TRUE(text.contains("MailPort=\" 587\"")) << text.data();
    EXPECT_TRUE(text.contains("MailSecurity=starttls"));
    EXPECT_TRUE(text.contains("MailUser=taro"));
    EXPECT_FALSE(text.contains("s3cret"));
}

TEST(MailServerDialog, TheSettingsDialogsDetailsButtonOpensIt) {
    DetailsRig rig;
    int opened = 0;
    frmSetting withButton(rig.settings, rig.prompts, {{}, {}, [&] { ++opened; }});
    ASSERT_NE(withButton.cmdMailServer, nullptr);
    EXPECT_EQ(withButton.cmdMailServer->text(), u"詳細…"_s);
    withButton.cmdMailServer->click();
    EXPECT_EQ(opened, 1);
    frmSetting without(rig.settings, rig.prompts, {{}, {}, {}});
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
