#pragma once

#include "base/hostsdb/HostTable.h"
#include "base/hostsdb/HostsEdit.h"
#include "base/hostsdb/HostsLock.h"
#include "base/hostsdb/HostsPlacement.h"
#include "base/maintain/LookupSettings.h"
#include "base/maintain/ReportData.h"
#include "gui/app/CommandHost.h"
#include "gui/app/frmMainServices.h"
#include "gui/app/frmSplash.h"
#include "gui/platform/TrayIcon.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSessionManager;
class QTabWidget;
class QTimer;

namespace kestrix {

class AddTab;
class BookmarksTab;
class ConnectionCheck;
class EditTab;
class HelpCommand;
class OptionsTab;
class frmAbout;
class frmReport;

// The main window: the tab control with a component for each tab, the
// bottom commands, the status bar and the tray, and the run's shared state
// (host table, report, resolver, directories), which it lends its tabs as
// their CommandHost.
class frmMain : public QWidget, public CommandHost
{
    Q_OBJECT

public:
    explicit frmMain(const frmMainServices &services, QWidget *parent = nullptr);
    ~frmMain() override;

    // Start-up, run while the window is still hidden. False: the program must
    // end now (another instance is running).
    bool Form_Load();

    QString windowsDir() const { return m_windowsDir; }
    QString programDir() const { return m_programDir; }
    frmSplash *splash() const;
    const HostsPlacement &hostsPlacement() const { return m_placement; }
    QString panel1() const;
    QString panel2() const;
    // Background mode's tray reports: set the tip text, then the picture.
    void setTrayTip(const QString &tip) { m_trayTip = tip; }
    void SetTrayIcon(const QIcon &picture);
    QIcon trayPicture(TrayPicture picture) const;

    // The report window and the About box, made the first time they are
    // asked for and then kept.
    frmReport *reportWindow();
    frmAbout *aboutWindow();
    // The tray icon's menu: a window of its own, so that a command that
    // disables the main window leaves it enabled.
    QMenu *trayMenu() const { return mnuPopup; }

    // The end of the desktop session. With unsaved changes the exit question
    // is asked, when `allowsInteraction` says the session lets the program
    // ask; Cancel, or a save that failed, calls `cancel` to ask the session
    // not to end, and returns false. Otherwise the parked hosts file is put
    // back, unsaved changes left unsaved, and a close that the session's end
    // then sends ends the program without a second question.
    bool endSession(const std::function<bool()> &allowsInteraction, const std::function<void()> &cancel);

    void LoadHostsFile();
    // Backs up the hosts file and writes the table's changes into it, merged
    // with what another program wrote since; the table follows the file
    // written. A failure is reported and returns false, leaving the old file
    // as it was. `merged`, when given, tells what another program had changed.
    bool SaveHostsFile(HostsEdit::Edit *merged = nullptr);

    // What the tabs are lent.
    QWidget *mainWindow() override { return this; }
    Prompter &prompter() const override { return *m_services.prompter; }
    HostTable &hostTable() override { return m_hosts; }
    ReportData &report() override { return m_report; }
    Resolver &resolver() const override { return *m_resolver; }
    int lookupsInFlight() const override { return m_lookupsInFlight; }
    bool backgroundMode() const override;
    bool alwaysOnTop() const override;
    bool hasTray() const override;
    bool ConfirmConnected() override;
    void setPanel1(const QString &text) override;
    void setPanel2(const QString &text) override;
    void ShowCount() override;
    void reportInTray(const QString &tip, TrayPicture picture) override;
    void minimizeToTray() override;
    void restoreFromTray() override;
    // A second start asked for the window: it comes to the front.
    void showOnRequest(const QByteArray &activationToken);
    void DisableHostsFile() override;
    void RestoreHostsFile() override;
    QString withParkingNote(const QString &done) const override;
    QPushButton *command(Command which) const override;
    void setCommandEnabled(QPushButton *button, bool enabled) override;

signals:
    // The exit path has finished: the process must end now.
    void quitRequested();

public slots:
    // SIGTERM, SIGHUP or SIGINT: the program ends the normal way, without
    // the save question, and a parked hosts file is put back first.
    void endBySignal();

    void Timer1_Timer();
    void cmdSave_Click();
    void cmdExit_Click();
    void cmdReport_Click();
    void cmdHelp_Click();
    void cmdAbout_Click();
    void mnuOpen_Click();
    void SSTab1_Click();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setupUi();
    void setupMenu();
    void connectSignals();
    void Form_Resize();
    void hideInTray();
    void trayClicked(TrayIcon::Click click);
    // Enter anywhere in the window: OK, when the "&Add" tab is in front.
    void runDefaultButton();
    void QuitProgram();
    void commitData(QSessionManager &manager);
    // Puts a parked hosts file back on the way out, where no box may wait
    // for a person: a failure is written to standard error. True when
    // nothing stays parked.
    bool PutBackQuietly();
    bool CreateResolver();
    void UseRegistry();
    void LoadSettings();
    void WriteBookmarkLocations();
    void CheckHostsFile();
    // Takes the lock every Kestrix run takes on the hosts file before it
    // changes it, waiting a while for another run to finish, with a word in
    // panel 2. False when the other run kept it.
    bool LockHostsFile();
    // Lets it go, unless the file is parked: that lasts until it is back.
    void UnlockHostsFile();

    frmMainServices m_services;
    std::unique_ptr<Resolver> m_resolver;
    std::unique_ptr<Registry> m_ownRegistry;
    Registry *m_registry = nullptr;
    std::unique_ptr<ConnectionCheck> m_connection;
    std::unique_ptr<HostsHelper> m_ownHelper;
    HostsHelper *m_helper = nullptr;
    HostTable m_hosts;
    ReportData m_report;
    HostsPlacement m_placement;
    std::unique_ptr<HostsLock> m_hostsLock;
    int m_lookupsInFlight = kDefaultLookupsInFlight;

    QTabWidget *SSTab1 = nullptr;
    AddTab *m_add = nullptr;
    EditTab *m_edit = nullptr;
    OptionsTab *m_options = nullptr;
    BookmarksTab *m_bookmarks = nullptr;
    QPushButton *cmdSave = nullptr, *cmdReport = nullptr, *cmdHelp = nullptr, *cmdAbout = nullptr,
                *cmdExit = nullptr;
    QMenu *mnuPopup = nullptr;
    QAction *mnuOpen = nullptr, *mnuSave = nullptr, *mnuReport = nullptr, *mnuAbout = nullptr,
            *mnuHelp = nullptr, *mnuExit = nullptr;
    QIcon m_trayPictures[4]; // ready, working, found, failed
    QTimer *Timer1 = nullptr;
    QLabel *m_panel1 = nullptr;
    QLabel *m_panel2 = nullptr;

    QPointer<frmReport> m_frmReport;
    QPointer<frmAbout> m_frmAbout;
    HelpCommand *m_help = nullptr;
    QPointer<frmSplash> m_splash;
    QString m_windowsDir;
    QString m_programDir;
    QString m_trayTip;
    bool m_trayAdded = false;
    bool m_quitting = false;
    // The session's end has had its answer (Yes or No to the question, or
    // none asked): its close needs no other.
    bool m_sessionAnswered = false;
    // Panel 2's word on an older parked file the last park kept aside.
    QString m_parkingNote;
    // A save waits for the helper: the window still gets close requests.
    bool m_saving = false;
};

} // namespace kestrix
