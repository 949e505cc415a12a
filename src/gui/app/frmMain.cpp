#include "gui/app/frmMain.h"

#include "base/hostsdb/HostsFile.h"
#include "base/hostsdb/HostsHelper.h"
#include "base/maintain/LookupSettings.h"
#include "base/platform/Directories.h"
#include "base/platform/FileLookup.h"
#include "base/platform/IniFile.h"
#include "base/platform/LinuxRegistry.h"
#include "base/platform/Prompter.h"
#include "base/platform/SettingsWriter.h"
#include "base/platform/SingleInstance.h"
#include "base/resolve/AresResolver.h"
#include "base/resolve/Connection.h"
#include "gui/about/frmAbout.h"
#include "gui/app/AddTab.h"
#include "gui/app/BookmarksTab.h"
#include "gui/app/EditTab.h"
#include "gui/app/HelpCommand.h"
#include "gui/app/OptionsTab.h"
#include "gui/app/frmSplash.h"
#include "gui/maintain/frmReport.h"
#include "gui/platform/WindowSystem.h"
#include "gui/widgets/WindowHelpers.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSessionManager>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <cerrno>

namespace kestrix {

namespace {

const QString kSaveQuestion = QStringLiteral("Save changes to the Hosts database?");
// How long the window waits for another Kestrix run to finish with the hosts
// file: long enough for a command line's save, not a whole verify.
constexpr std::chrono::seconds kLockWait{30};

} // namespace

frmMain::frmMain(const frmMainServices &services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_services(services)
{
    setObjectName(QStringLiteral("frmMain"));
    m_helper = m_services.hostsHelper;
    if (!m_helper) {
        m_ownHelper = std::make_unique<HostsHelper>();
        m_helper = m_ownHelper.get();
    }
    m_placement.setHelper(m_helper);
    setupUi();
    connectSignals();
    // The timer runs from the moment the window exists; its tick shows it.
    Timer1->start();
}

frmMain::~frmMain()
{
    // The tabs go first, while the window and its commands are whole: one
    // that still runs a command gives them back as it goes.
    delete SSTab1;
    delete m_splash.data();
    m_services.tray->setMenu(nullptr);
    delete mnuPopup;
}

void frmMain::connectSignals()
{
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
    connect(cmdSave, &QPushButton::clicked, this, &frmMain::cmdSave_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmMain::cmdExit_Click);
    connect(cmdReport, &QPushButton::clicked, this, &frmMain::cmdReport_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmMain::cmdHelp_Click);
    connect(cmdAbout, &QPushButton::clicked, this, &frmMain::cmdAbout_Click);
    // A click on the tab in front changes no tab, yet empties the panel too.
    connect(SSTab1->tabBar(), &QTabBar::tabBarClicked, this, &frmMain::SSTab1_Click);
    connect(SSTab1->tabBar(), &QTabBar::tabBarDoubleClicked, this, &frmMain::SSTab1_Click);
    connect(SSTab1, &QTabWidget::currentChanged, this, &frmMain::SSTab1_Click);

    connect(mnuOpen, &QAction::triggered, this, &frmMain::mnuOpen_Click);
    connect(mnuSave, &QAction::triggered, this, &frmMain::cmdSave_Click);
    connect(mnuReport, &QAction::triggered, this, &frmMain::cmdReport_Click);
    connect(mnuAbout, &QAction::triggered, cmdAbout, &QPushButton::click);
    connect(mnuHelp, &QAction::triggered, this, &frmMain::cmdHelp_Click);
    connect(mnuExit, &QAction::triggered, this, &frmMain::cmdExit_Click);

    connect(m_services.tray, &TrayIcon::clicked, this, &frmMain::trayClicked);
    m_services.tray->setMenu(mnuPopup);

    // However the program ends, the machine is not left without its hosts
    // file: the session's end asks, like Exit, and the end of the event
    // loop puts back a file still parked.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &frmMain::commitData);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_placement.isParked())
            PutBackQuietly();
    });

    // Esc anywhere in the window is the way out; Enter runs the add command.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &frmMain::cmdExit_Click);
    auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, m_help, &HelpCommand::showContextHelp);
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *enter = new QShortcut(QKeySequence(key), this);
        connect(enter, &QShortcut::activated, this, &frmMain::runDefaultButton);
    }

    // The count in panel 1 follows the table.
    connect(&m_hosts, &QAbstractItemModel::rowsInserted, this, &frmMain::ShowCount);
    connect(&m_hosts, &QAbstractItemModel::rowsRemoved, this, &frmMain::ShowCount);
    connect(&m_hosts, &QAbstractItemModel::modelReset, this, &frmMain::ShowCount);
}

bool frmMain::Form_Load()
{
    if (m_services.instance && !m_services.instance->tryLock()) {
        Timer1->stop();
        // The running window comes to the front, where the user looks for it.
        m_services.instance->askRunningToShow(SingleInstance::activationToken());
        m_services.prompter->error(this, QStringLiteral("The program is already running!"));
        return false;
    }
    if (m_services.instance) {
        connect(m_services.instance, &SingleInstance::showRequested, this, &frmMain::showOnRequest);
        m_services.instance->acceptShowRequests();
    }
    m_splash = new frmSplash;
    m_splash->show();
    if (!CreateResolver())
        return false;
    m_windowsDir = GetWindowsDir();
    m_programDir = GetProgramDir();
    UseRegistry();
    m_help->RegisterHelpFile(m_programDir);
    LoadSettings();
    // Another run holding the file may have parked it: putting it back, or
    // offering the starter file, is that run's business then.
    if (LockHostsFile())
        CheckHostsFile();
    LoadHostsFile();
    UnlockHostsFile();
    m_add->optFindIp_Click();
    if (alwaysOnTop())
        SetAlwaysOnTop(this, true);
    m_add->focusInput();
    return true;
}

// Nothing can be looked up without the resolver, so a failure ends the program.
bool frmMain::CreateResolver()
{
    QString error;
    m_resolver = m_services.createResolver ? m_services.createResolver(&error) : AresResolver::create(&error);
    if (m_resolver)
        return true;
    Timer1->stop();
    if (m_splash)
        m_splash->close();
    m_services.prompter->error(this, error);
    return false;
}

void frmMain::UseRegistry()
{
    m_registry = m_services.registry;
    if (!m_registry) {
        m_ownRegistry =
            std::make_unique<LinuxRegistry>(m_programDir, [this] { return m_resolver->firstServer(); });
        m_registry = m_ownRegistry.get();
    }
    m_connection = std::make_unique<ConnectionCheck>(*m_registry, *m_services.shell, *m_services.prompter);
}

bool frmMain::ConfirmConnected()
{
    return m_connection->ConfirmConnected(this);
}

void frmMain::runDefaultButton()
{
    m_add->runDefaultButton();
}

void frmMain::Timer1_Timer()
{
    Timer1->stop();
    if (m_splash)
        m_splash->close();
    show();
    activateWindow();
    m_add->focusInput();
}

QString frmMain::panel1() const
{
    return m_panel1->text();
}

QString frmMain::panel2() const
{
    return m_panel2->text();
}

void frmMain::setPanel1(const QString &text)
{
    m_panel1->setText(text);
}

void frmMain::setPanel2(const QString &text)
{
    m_panel2->setText(text);
    // A long server name or path runs past the panel's edge: the whole text
    // is a hover away.
    const bool fits = m_panel2->fontMetrics().horizontalAdvance(text) <= m_panel2->contentsRect().width();
    m_panel2->setToolTip(fits ? QString() : text);
}

void frmMain::ShowCount()
{
    m_panel1->setText(QStringLiteral("Servers known: ") + QString::number(m_hosts.count()) + u' ');
}

void frmMain::SSTab1_Click()
{
    setPanel2({});
}

void frmMain::setCommandEnabled(QPushButton *button, bool enabled)
{
    const std::pair<QPushButton *, QAction *> twins[] = {{cmdSave, mnuSave},
                                                         {cmdReport, mnuReport},
                                                         {cmdAbout, mnuAbout},
                                                         {cmdHelp, mnuHelp},
                                                         {cmdExit, mnuExit}};
    button->setEnabled(enabled);
    for (const auto &[twin, action] : twins) {
        if (twin == button)
            action->setEnabled(enabled);
    }
}

QPushButton *frmMain::command(Command which) const
{
    switch (which) {
    case Command::Save:
        return cmdSave;
    case Command::Report:
        return cmdReport;
    case Command::Help:
        return cmdHelp;
    case Command::About:
        return cmdAbout;
    case Command::Exit:
        return cmdExit;
    }
    return nullptr;
}

void frmMain::LoadSettings()
{
    const IniContent settings = readSettings(m_programDir);
    if (!settings.read)
        m_services.prompter->error(this, QStringLiteral("The settings file %1 could not be read: %2. "
                                                        "Kestrix starts with its default settings.")
                                             .arg(settings.path, settings.read.reason));
    m_options->LoadSettings(settings.entries, m_programDir, *m_registry, *m_services.shell);
    m_bookmarks->LoadLocations(settings.entries);
    for (const QString &problem : ApplyLookupSettings(settings.entries, *m_resolver, &m_lookupsInFlight))
        m_services.prompter->error(this, problem);
}

bool frmMain::backgroundMode() const
{
    return m_options->backgroundMode();
}

bool frmMain::alwaysOnTop() const
{
    return m_options->alwaysOnTop();
}

bool frmMain::hasTray() const
{
    return m_services.tray->isAvailable();
}

// At exit, a bookmark location is written only when it was changed.
void frmMain::WriteBookmarkLocations()
{
    SettingsWriter settings(m_programDir);
    m_bookmarks->WriteBookmarkLocations(settings);
    if (!settings.failure())
        reportSettingsNotSaved(*this, settings.path(), settings.failure().reason);
}

frmSplash *frmMain::splash() const
{
    return m_splash;
}

frmReport *frmMain::reportWindow()
{
    if (!m_frmReport)
        m_frmReport = new frmReport(m_report, this);
    return m_frmReport;
}

void frmMain::cmdReport_Click()
{
    frmReport *report = reportWindow();
    report->showTotals();
    showModalBox(report, alwaysOnTop());
}

frmAbout *frmMain::aboutWindow()
{
    if (!m_frmAbout)
        m_frmAbout = new frmAbout(*m_registry, *m_services.shell, *m_services.prompter, this);
    return m_frmAbout;
}

void frmMain::cmdHelp_Click()
{
    m_help->showContents();
}

void frmMain::cmdAbout_Click()
{
    showModalBox(aboutWindow(), alwaysOnTop());
}

void frmMain::LoadHostsFile()
{
    HostsFile::LoadResult loaded = HostsFile::load(m_windowsDir);
    if (loaded.found && !loaded.read) {
        m_services.prompter->error(
            this,
            QStringLiteral("The Hosts file %1 could not be read: %2").arg(loaded.path, loaded.read.reason));
    } else if (loaded.found) {
        m_hosts.reset(std::move(loaded.content));
    }
    ShowCount();
}

bool frmMain::LockHostsFile()
{
    if (!m_hostsLock)
        m_hostsLock = std::make_unique<HostsLock>(m_windowsDir);
    bool told = false;
    const FileResult locked = m_hostsLock->acquire(kLockWait, [&] {
        if (!told)
            setPanel2(QStringLiteral("Waiting for another Kestrix run to finish with the Hosts file"));
        told = true;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    if (told)
        setPanel2({});
    // A directory that cannot be opened cannot be written either; the
    // file's own operations say why.
    return locked || locked.errorCode != EWOULDBLOCK;
}

void frmMain::UnlockHostsFile()
{
    if (m_hostsLock && !m_placement.isParked())
        m_hostsLock->release();
}

bool frmMain::SaveHostsFile(HostsEdit::Edit *merged)
{
    HostsFile::SaveResult saved;
    if (!LockHostsFile()) {
        m_services.prompter->error(
            this,
            QStringLiteral("The Hosts database could not be saved to %1: another Kestrix run is using it")
                .arg(pathForWrite(m_windowsDir, QStringLiteral("hosts"))));
        return false;
    }
    {
        WaitCursor wait;
        // The helper's password dialog lets the event loop turn meanwhile.
        m_saving = true;
        saved = HostsFile::save(m_windowsDir, m_hosts, *m_helper);
        m_saving = false;
    }
    UnlockHostsFile();
    if (saved.result.errorCode == ECANCELED) {
        // The user dismissed the password dialog: a choice, not an error.
        setPanel2(QStringLiteral("Modifies to the Hosts database not saved"));
        return false;
    }
    if (!saved) {
        m_services.prompter->error(this, QStringLiteral("The Hosts database could not be saved to %1: %2")
                                             .arg(saved.file, saved.result.reason));
        return false;
    }
    if (saved.edit.merged)
        ShowCount();
    if (merged)
        *merged = std::move(saved.edit);
    return true;
}

void frmMain::cmdSave_Click()
{
    HostsEdit::Edit written;
    if (!SaveHostsFile(&written))
        return;
    setCommandEnabled(cmdSave, false);
    m_hosts.setModified(false);
    if (written.merged) {
        setPanel2(QStringLiteral("Saved; another program added %1 entries, removed %2")
                      .arg(written.othersAdded)
                      .arg(written.othersRemoved));
    } else {
        setPanel2(QStringLiteral("Modifies to the Hosts database saved"));
    }
}

void frmMain::cmdExit_Click()
{
    if (m_hosts.isModified()) {
        switch (m_services.prompter->confirm(this, kSaveQuestion, MsgButtons::YesNoCancel)) {
        case MsgAnswer::Yes:
            // Ending after a failed save would lose the changes: stay.
            if (!SaveHostsFile())
                return;
            break;
        case MsgAnswer::No:
            break;
        default:
            return;
        }
    }
    QuitProgram();
}

void frmMain::QuitProgram()
{
    if (m_placement.isParked())
        PutBackQuietly();
    if (m_trayAdded)
        m_services.tray->remove();
    WriteBookmarkLocations();
    // A help window opened from the program does not outlive it.
    m_help->closeViewer();
    m_quitting = true;
    emit quitRequested();
}

void frmMain::endBySignal()
{
    // The helper's work is not cut short: its rename would be left half
    // known. The end waits until it is done.
    if (m_helper->isRunning()) {
        QTimer::singleShot(100, this, &frmMain::endBySignal);
        return;
    }
    if (!m_quitting)
        QuitProgram();
}

bool frmMain::endSession(const std::function<bool()> &allowsInteraction, const std::function<void()> &cancel)
{
    if (m_hosts.isModified() && allowsInteraction()) {
        const MsgAnswer answer = m_services.prompter->confirm(this, kSaveQuestion, MsgButtons::YesNoCancel);
        if (answer != MsgAnswer::Yes && answer != MsgAnswer::No) {
            cancel();
            return false;
        }
        // A save must find the hosts file in its place; a person is there
        // to read why it could not be put back.
        if (m_placement.isParked())
            RestoreHostsFile();
        if (answer == MsgAnswer::Yes) {
            // As at Exit, ending after a failed save would lose the changes.
            if (!SaveHostsFile()) {
                cancel();
                return false;
            }
            m_hosts.setModified(false);
            setCommandEnabled(cmdSave, false);
        }
    } else if (m_placement.isParked()) {
        PutBackQuietly();
    }
    m_sessionAnswered = true;
    return true;
}

void frmMain::commitData(QSessionManager &manager)
{
    bool interacted = false;
    endSession(
        [&] {
            interacted = manager.allowsInteraction();
            return interacted;
        },
        [&] { manager.cancel(); });
    if (interacted)
        manager.release();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // Closing from the title bar is one more way into the exit path, so the
    // save question is never skipped.
    if (m_quitting) {
        event->accept();
        return;
    }
    // The close that the application sends to every window as the session
    // ends: the question has had its answer.
    if (m_sessionAnswered && !event->spontaneous()) {
        QuitProgram();
        event->accept();
        return;
    }
    event->ignore();
    // While a command has the window locked, Exit is locked too; so it is
    // while a save waits for the password dialog.
    if (isEnabled() && !m_saving)
        cmdExit_Click();
}

void frmMain::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        Form_Resize();
}

void frmMain::Form_Resize()
{
    // Without a tray the window stays in the task bar, so it can be brought back.
    if (hasTray())
        hideInTray();
}

void frmMain::minimizeToTray()
{
    // Hidden straight away rather than minimised first: the desktop's answer
    // to a minimise can arrive after a short command has already brought the
    // window back, and would hide it again.
    // Without a tray the window goes to the task bar; on Wayland, which
    // could not bring it back, it stays on screen with its progress.
    if (hasTray())
        hideInTray();
    else if (WindowSystem::minimisesForThePrograms())
        setWindowState(windowState() | Qt::WindowMinimized);
}

void frmMain::hideInTray()
{
    hide();
    // The first minimise adds the icon; later ones find it there and leave
    // it with the picture and tip the last command gave it.
    if (!m_trayAdded) {
        m_trayAdded = true;
        m_services.tray->show(windowIcon(), QStringLiteral("Ready to go..."));
    }
}

QIcon frmMain::trayPicture(TrayPicture picture) const
{
    return m_trayPictures[int(picture)];
}

void frmMain::reportInTray(const QString &tip, TrayPicture picture)
{
    if (!backgroundMode())
        return;
    setTrayTip(tip);
    SetTrayIcon(trayPicture(picture));
}

void frmMain::SetTrayIcon(const QIcon &picture)
{
    if (m_trayAdded)
        m_services.tray->modify(picture, m_trayTip);
}

void frmMain::trayClicked(TrayIcon::Click click)
{
    switch (click) {
    case TrayIcon::Click::Left:
    case TrayIcon::Click::LeftDouble:
        restoreFromTray();
        break;
    case TrayIcon::Click::Right: // the tray opens the icon's menu itself
    case TrayIcon::Click::Middle:
        break;
    }
}

void frmMain::restoreFromTray()
{
    setVisible(true);
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void frmMain::showOnRequest(const QByteArray &activationToken)
{
    // Qt's Wayland platform takes the launcher's token from the environment
    // and hands it to the compositor as the window asks to be activated.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken);
    // A box that waits for its answer comes first; start-up shows the window
    // itself when it is done.
    if (QWidget *box = QApplication::activeModalWidget()) {
        box->raise();
        box->activateWindow();
    } else if (!Timer1->isActive()) {
        restoreFromTray();
    }
}

void frmMain::mnuOpen_Click()
{
    restoreFromTray();
}

} // namespace kestrix
