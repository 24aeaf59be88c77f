#include "app/Application.h"

#include "app/DesktopIntegration.h"
#include "app/ForwardingFanOut.h"
#include "app/NewMessageCheck.h"
#include "app/ProgramLifecycle.h"
#include "app/ProgramOptions.h"
#include "app/frmInform.h"
#include "card/CardCommandQueue.h"
#include "card/CardConnection.h"
#include "channels/Channels.h"
#include "channels/MessageList.h"
#include "editors/EditorWindows.h"
#include "editors/frmForwarding.h"
#include "editors/frmMailPassword.h"
#include "editors/frmMailServer.h"
#include "history/History.h"
#include "history/HistoryImport.h"
#include "mail/MailForwarder.h"
#include "mail/MailPassword.h"
#include "mail/MailSettings.h"
#include "mail/MailSocketModule.h"
#include "mail/MessageForwarder.h"
#include "mainwindow/BringForward.h"
#include "mainwindow/frmMain.h"
#include "platform/Clock.h"
#include "platform/DesktopKeyring.h"
#include "platform/FolderDialogChooser.h"
#include "platform/InstanceLock.h"
#include "platform/ProgramEnd.h"
#include "platform/Sound.h"
#include "platform/SystemCardDevice.h"
#include "platform/TerminationSignals.h"
#include "platform/VolumeLabels.h"
#include "push/ForwardRules.h"
#include "push/PushForwarder.h"
#include "push/PushModule.h"
#include "settings/Settings.h"
#include "settings/SettingsFormat.h"
#include "store/MessageStore.h"
#include "ui/MessageBoxNotices.h"
#include "ui/MessageBoxPrompts.h"
#include "ui/ProgramStyle.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>

struct Application::Parts {
    // A settings file that cannot be read safely leaves the program on its defaults, kept here.
    std::unique_ptr<QTemporaryDir> settingsStandIn;
    std::unique_ptr<QSettings> storeFile = SettingsFormat::openProgramStore(settingsStandIn);
    QSettings& store = *storeFile;
    Settings settings{store};
    SystemVolumeLabels labels{&store};
    SystemCardDevice device{labels};
    SystemClock clock;
    CardConnection card{device, clock};
    // The card's command sequences run on a thread of their own; the window thread never waits.
    CardCommandQueue commands{card};
    MessageBoxPrompts prompts;
    MessageBoxNotices notices;
    ImmediateProgramEnd programEnd;
    LockFileInstanceLock instance;
    TerminationSignals terminationSignals;
    // The missing-card box's 「フォルダを選ぶ…」.
    FolderDialogChooser folderChooser;
    MessageStore messages{commands, labels, prompts, programEnd};
    Channels channels{messages, clock};
    MessageList messageList{channels, messages, commands, prompts};
    // Every page the card shows is kept in history.sqlite in the program's data folder.
    History history{defaultHistoryPath(), notices};
    frmMain window{MainServices{settings, clock, prompts, channels, messageList, nullptr, nullptr, nullptr, &history}};
    ProgramLifecycle lifecycle{
        {instance, prompts, programEnd, card, commands, settings, messages, channels, messageList, window}};
    SystemSound sound;
    // Mail requests go out through the server of the settings; address.dat and signature.dat are
    // read from the current folder, and mail waits in the outbox of the program's data folder.
    MailForwarder forwarding{
        MailSettings{settings.Server, settings.MailAddress, settings.Signature, settings.MailRetryHours,
                     settings.MailPort, settings.MailSecurity, settings.MailUser},
        notices, clock, QString(), outboxFolder()};
    // The login's password from the desktop's keyring, kept in memory for the run.
    DesktopKeyring keyring;
    MailPassword mailPassword{keyring, notices};
    // The forwarding rules of forward.json beside the settings file, made once the options are read;
    // their deliveries wait in the same outbox as the mail.
    std::unique_ptr<PushForwarder> pushing;
    QPointer<frmForwarding> forwardingEditor;
    ForwardingFanOut forwarders{&forwarding};
    // The outbox the mail and the rules share.
    static QString outboxFolder() {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("outbox"));
    }
    // The first panel adds the deliveries waiting in the outbox, mail and rules, to the channel's total.
    void showWaiting() {
        const int waiting = forwarding.waitingCount() + (pushing ? pushing->waitingCount() : 0);
        QString text = channels.ChannelTotalText;
        if (waiting > 0)
            text += QStringLiteral("　送信待ち %1件").arg(waiting);
        window.sbPanel[0]->setText(text);
    }
    // The announcement dialog is made once the window has painted, from the event loop when it is
    // idle: the start-up does not build or draw it, and the first arrival does not wait for it.
    std::unique_ptr<frmInform> inform;
    void prepareInform() {
        if (inform)
            return;
        inform = std::make_unique<frmInform>(&window);
        window.registerWindow(inform.get());
        // Its style, its window and its fonts' glyphs are made now, not when a page arrives.
        inform->prepare();
    }
    void announce() {
        prepareInform();
        inform->announce();
    }
    // The check owns Timer1; the windows show what it reports.
    NewMessageCheck newMessages{commands,
                                messages,
                                settings,
                                clock,
                                forwarders,
                                sound,
                                {[this](std::function<void()> filled) { messageList.RefreshMessageList(std::move(filled)); }, [this] { announce(); },
                                 [this] { window.showDateAndTime(); }}};
    // Notifications, the tray and the card's watch.
    DesktopIntegration desktop{{window, lifecycle, newMessages, settings, messages, labels}};
    // The mail socket module and its TLS library, loaded off the window thread once the window has
    // painted when a mail server is set (destroyed first: a preparation under way is waited for).
    std::future<bool> mailSocketPrepared;
    // The same for the push module when a rule posts to an https:// webhook.
    std::future<bool> pushPrepared;
    bool postsOverTls() const {
        if (!pushing)
            return false;
        for (const ForwardRule& rule : pushing->rules())
            if (rule.kind == ForwardRule::Kind::Webhook &&
                rule.webhook.url.trimmed().startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
                return true;
        return false;
    }
};

Application::Application() : parts_(std::make_unique<Parts>()) {
    parts_->prompts.setBoxParent(&parts_->window);
    parts_->notices.setBoxParent(&parts_->window);
    parts_->messages.offerFolderChoice(parts_->folderChooser, parts_->labels);
    NewMessageCheck* check = &parts_->newMessages;
    QObject::connect(&parts_->window, &frmMain::checkRequested, check, &NewMessageCheck::CheckNewMessages);
    ProgramLifecycle* lifecycle = &parts_->lifecycle;
    QObject::connect(lifecycle, &ProgramLifecycle::cardFirstRead, check, &NewMessageCheck::rememberCard);
    QObject::connect(lifecycle, &ProgramLifecycle::started, check, &NewMessageCheck::start);
    // The window is shown once start-up has filled its list.
    QObject::connect(lifecycle, &ProgramLifecycle::started, &parts_->window, &QWidget::show);
    QObject::connect(lifecycle, &ProgramLifecycle::stopping, check, &NewMessageCheck::stop);

    // Each reading of the card is recorded off the window thread; the archive opens once the window
    // has painted, and the readings before wait for it. VORLIX_BENCH_NO_HISTORY is the start-up
    // benchmark's floor and nothing else: the same program whose archive is never opened (its
    // threads never start, no reading is recorded, and its window finds nothing).
    if (!qEnvironmentVariableIsSet("VORLIX_BENCH_NO_HISTORY")) {
        parts_->messages.setReadingObserver([parts = parts_.get()](const QString& cardFolder) {
            parts->history.recordReading(cardFolder, parts->messages.MessageTable, parts->messages.MessageCount,
                                         parts->clock.now().date(), parts->settings.HistoryDays);
        });
        QObject::connect(&parts_->window, &frmMain::firstPainted, &parts_->history, &History::open);
    }
    QObject::connect(&parts_->window, &frmMain::firstPainted, &parts_->window, [parts = parts_.get()] {
        QTimer::singleShot(0, &parts->window, [parts] { parts->prepareInform(); });
        // Without a server no mail can go: a station that forwards none does not load them.
        if (!parts->settings.Server.trimmed().isEmpty() && !parts->mailSocketPrepared.valid())
            parts->mailSocketPrepared = prepareMailSocket();
        if (parts->postsOverTls() && !parts->pushPrepared.valid())
            parts->pushPrepared = preparePushModule();
    });

    // The settings dialog's 詳細…: the mail server's details, one dialog at a time, modal to it;
    // its password reaches the keyring at the settings dialog's OK.
    parts_->window.editors().setMailServerAccess(
        {[parts = parts_.get()](QWidget* settingsDialog, MailServerDetails& pending) {
             frmMailServer details(pending, !parts->mailPassword.password().isEmpty(), parts->prompts,
                                   settingsDialog);
             details.exec();
         },
         [parts = parts_.get()](const QString& user, const QString& server, const QString& password) {
             parts->mailPassword.set(user, server, password);
         }});
    // Without the password from the keyring it is asked for at start, in a window that holds nothing.
    frmMailPassword::askWhenNeeded(parts_->mailPassword, parts_->settings.MailUser, parts_->settings.Server,
                                   &parts_->window);
    QObject::connect(&parts_->mailPassword, &MailPassword::changed, &parts_->forwarding,
                     [parts = parts_.get()](const QString& password) { parts->forwarding.setPassword(password); });

    const auto showWaiting = [parts = parts_.get()] { parts->showWaiting(); };
    QObject::connect(&parts_->channels, &Channels::channelTotalChanged, parts_->window.sbPanel[0], showWaiting);
    QObject::connect(&parts_->forwarding, &MailForwarder::waitingChanged, parts_->window.sbPanel[0], showWaiting);
}

Application::~Application() = default;

// The program ends through its shutdown however it is asked to: SIGTERM, SIGINT or SIGHUP, or the
// session's end (a logout), which quits the application. The shutdown runs once.
void Application::connectProgramEnd() {
    frmMain* window = &parts_->window;
    parts_->instance.whenAskedToComeForward([window] { bringForward(window); });
    ProgramLifecycle* lifecycle = &parts_->lifecycle;
    DesktopIntegration* desktop = &parts_->desktop;
    QObject::connect(&parts_->terminationSignals, &TerminationSignals::endRequested, desktop,
                     [desktop] { desktop->endProgram(); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, lifecycle, [lifecycle] { lifecycle->shutdown(); });
}

// The rules are read once the options are (the station's name, the retry hours), before the first
// reading of the card reaches the check, which comes from the event loop.
void Application::startForwardingRules() {
    Parts* parts = parts_.get();
    const QString rulesFile =
        QDir(QFileInfo(parts->settings.storeLocation()).absolutePath()).filePath(forwardrules::kFileName);
    parts->pushing = std::make_unique<PushForwarder>(
        PushForwarder::Options{rulesFile, parts->outboxFolder(), parts->settings.station(), parts->settings.MailRetryHours},
        parts->clock, parts->keyring, parts->notices);
    parts->forwarders.add(parts->pushing.get());
    QObject::connect(parts->pushing.get(), &PushForwarder::waitingChanged, parts->window.sbPanel[0],
                     [parts] { parts->showWaiting(); });
    QObject::connect(&parts->lifecycle, &ProgramLifecycle::stopping, parts->pushing.get(),
                     [parts] { parts->pushing->stop(); });
    QObject::connect(&parts->window, &frmMain::forwardingEditorRequested, &parts->window, [parts, rulesFile] {
        if (!parts->forwardingEditor) {
            parts->forwardingEditor = new frmForwarding(
                {rulesFile, parts->keyring, parts->prompts, parts->clock, parts->settings.station(),
                 [parts] { return parts->pushing->reload(); }},
                &parts->window);
            parts->forwardingEditor->setAttribute(Qt::WA_DeleteOnClose);
            parts->window.registerWindow(parts->forwardingEditor);
        }
        parts->forwardingEditor->show();
        parts->forwardingEditor->raise();
        parts->forwardingEditor->activateWindow();
    });
}

bool Application::start() {
    connectProgramEnd();
    if (!parts_->lifecycle.start())
        return false;
    // A folder where the data files cannot be made is said once; the program goes on without them.
    warnWhenFolderUnwritable(parts_->prompts);
    // The options are read now: the login's password is asked of the keyring.
    parts_->mailPassword.load(parts_->settings.MailUser, parts_->settings.Server);
    startForwardingRules();
    // Asked to end while a box of the start was open (SIGTERM, a logout): the shutdown has run and
    // the program must not go on into its event loop.
    return !parts_->desktop.ended();
}

void installJapaneseTranslations() {
    const QString path = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Qt's own texts, which the program uses, are all in the Qt Base catalog. qt_ja is only its
    // stand-in where the catalogs were joined into one (a program deployed on Windows): where both
    // are, qt_ja would load Qt Base a second time and the catalogs of modules the program never uses.
    for (const char* name : {"qtbase_ja", "qt_ja"}) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(QLatin1StringView(name), path)) {
            QCoreApplication::installTranslator(translator);
            return;
        }
        delete translator;
    }
}

void installProgramStyle() { QApplication::setStyle(new ProgramStyle); }
