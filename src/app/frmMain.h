#pragma once

#include "app/frmSplash.h"
#include "hostsdb/HostTable.h"
#include "hostsdb/HostsEdit.h"
#include "hostsdb/HostsPlacement.h"
#include "maintain/LookupPipeline.h"
#include "maintain/ReportData.h"
#include "platform/TrayIcon.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolButton;
class QFrame;
class QModelIndex;
class QSessionManager;

namespace kestrix {

class AddCommand;
class BookmarkCommand;
class ConnectionCheck;
class FindFileZW;
class FrmPercent;
class HelpViewer;
class InputBox;
class Prompter;
class Registry;
class Resolver;
class Shell;
class SingleInstance;
class StatusIndicator;
class VerifyCommand;
class frmAbout;
class frmReport;

// What the main window needs from the platform, handed in by main() or by a test.
struct frmMainServices
{
    // Makes the run's one resolver at its place in start-up; null, with the
    // reason in the string, when it cannot.
    using ResolverFactory = std::function<std::unique_ptr<Resolver>(QString *error)>;

    Prompter *prompter = nullptr;
    TrayIcon *tray = nullptr;
    SingleInstance *instance = nullptr; // null: no single-instance check (tests)
    Shell *shell = nullptr;
    ResolverFactory createResolver; // empty: the c-ares resolver
    Registry *registry = nullptr;   // null: the Linux facts, read live
    // Writes the hosts file where the user may not; null: pkexec and the
    // installed helper.
    HostsHelper *hostsHelper = nullptr;
};

// The main window. It owns the widgets and the run's shared state (host
// table, directories, tray tip); the commands of each subsystem are wired to
// its buttons here.
class frmMain : public QWidget
{
    Q_OBJECT

public:
    explicit frmMain(const frmMainServices &services, QWidget *parent = nullptr);
    ~frmMain() override;

    // Start-up, run while the window is still hidden. False: the program must
    // end now (another instance is running).
    bool Form_Load();

    HostTable &hostTable() { return m_hosts; }
    ReportData &report() { return m_report; }
    Prompter &prompter() const { return *m_services.prompter; }
    QString windowsDir() const { return m_windowsDir; }
    QString programDir() const { return m_programDir; }
    frmSplash *splash() const { return m_splash; }
    bool trayIconAdded() const { return m_trayAdded; }
    Resolver *resolver() const { return m_resolver.get(); }

    // Background mode is read live by the commands, so a click on the box
    // counts at once, before Apply.
    bool backgroundMode() const;

    // Every network command asks this first: true when the line is up;
    // otherwise the user is offered to connect and the command must end.
    bool ConfirmConnected();

    // The two status bar panels: the servers-known count and the latest message.
    QString panel1() const;
    QString panel2() const;
    void setPanel1(const QString &text);
    void setPanel2(const QString &text);
    void ShowCount();

    // Background mode's tray reports: set the tip text, then the picture.
    void setTrayTip(const QString &tip) { m_trayTip = tip; }
    QString trayTip() const { return m_trayTip; }
    void SetTrayIcon(const QIcon &picture);
    // What a command tells the tray about its state: the tip and the picture,
    // only while background mode is on.
    void reportInTray(const QString &tip, const QIcon &picture);
    // A look-up's outcome in the report and the tray: the name joins `list`
    // when it was found, the not-found list otherwise.
    void reportLookup(const QString &name, ReportData::List list, bool found);

    // A button and its tray menu twin are always enabled together.
    void setCommandEnabled(QPushButton *button, bool enabled);

    // Takes the window to the tray, as a minimise does, for a command
    // working in background mode.
    void minimizeToTray();
    // Brings the window back from the tray: shown, in its normal state, in front.
    void restoreFromTray();

    // Enter anywhere in the window: OK, when the "&Add" tab is in front.
    void runDefaultButton();

    // The report window and the About box, made the first time they are
    // asked for and then kept.
    frmReport *reportWindow();
    frmAbout *aboutWindow();

    // The help window, made the first time it is asked for; openHelpViewer
    // is null until then.
    HelpViewer *helpViewer();
    HelpViewer *openHelpViewer() const;
    // The help topic of a control: its own, else the nearest one of the
    // controls around it, else the contents.
    QString helpTopicFor(const QWidget *control) const;

    // Around the verify commands' look-ups: the hosts file is parked under
    // another name, so the system cannot answer from it, and put back after.
    void DisableHostsFile();
    void RestoreHostsFile();
    const HostsPlacement &hostsPlacement() const { return m_placement; }
    // A verify command's closing message; where the park kept an older
    // parked file instead, if it kept one, as the look-ups' own messages have
    // covered what panel 2 said of it at the park.
    QString withParkingNote(const QString &done) const;

    // The end of the desktop session. With unsaved changes the exit question
    // is asked, when `allowsInteraction` says the session lets the program
    // ask; Cancel, or a save that failed, calls `cancel` to ask the session
    // not to end, and returns false. Otherwise the parked hosts file is put
    // back, unsaved changes left unsaved, and a close that the session's end
    // then sends ends the program without a second question.
    bool endSession(const std::function<bool()> &allowsInteraction, const std::function<void()> &cancel);

    // The progress dialog of the long passes, made when first asked for;
    // UnloadfrmPercent discards it, so the next pass gets a fresh one.
    FrmPercent *percentDialog();
    FrmPercent *openPercentDialog() const;
    void UnloadfrmPercent();
    // A long pass's progress: in background mode the window goes to the tray
    // and the tray tip follows the pass; otherwise the dialog shows it. The
    // closing brings the window back from the tray, or discards the dialog.
    void openPassProgress(const QString &caption, const QString &ownerTag);
    void closePassProgress();
    // The steps of a long pass over `total` items, as the progress follows
    // them: after `steps.starting`, the item is shown in the tray tip or the
    // dialog, and after `steps.apply` the bar moves on. The dialog's Abort
    // can stop the pass; `steps.finished` runs with the stop request cleared,
    // and the progress closes after it.
    LookupPipeline::Steps progressSteps(qsizetype total, LookupPipeline::Steps steps);
    // The progress value of the pass in progress, 0 to 100, shown by the dialog's bar.
    double progressValue() const { return m_progress; }
    void setProgressValue(double value);

    // The look-up pass of the command that `ownerTag` names, made on first
    // use (the resolver is made at start-up, after the window). The progress
    // dialog's Abort holds and resumes the one its tag names.
    LookupPipeline &pass(const QString &ownerTag);
    LookupPipeline *passFor(const QString &ownerTag) const;

    // How many look-ups a pass keeps in flight at most (LookupsInFlight, default
    // 1024); the resolver sends them as fast as the line takes them.
    int lookupsInFlight() const { return m_lookupsInFlight; }

    void LoadHostsFile();
    // Backs up the hosts file and writes the table's changes into it, merged
    // with what another program wrote since; the table follows the file
    // written. A failure is reported and returns false, leaving the old file
    // as it was. `merged`, when given, tells what another program had changed.
    bool SaveHostsFile(HostsEdit::Edit *merged = nullptr);

    // Widgets, named as the window's design names them.
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdReport = nullptr;
    QPushButton *cmdHelp = nullptr;
    QPushButton *cmdAbout = nullptr;
    QPushButton *cmdExit = nullptr;
    QTabWidget *SSTab1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QTimer *Timer1 = nullptr;

    // "&Add"
    QGroupBox *Frame1 = nullptr;
    QRadioButton *optFindIp = nullptr;
    QRadioButton *optFindDns = nullptr;
    QLabel *lblHostName = nullptr;
    QPlainTextEdit *txtHostName = nullptr;
    QPlainTextEdit *txtBckHostName = nullptr;
    QPushButton *cmdOK = nullptr;
    QFrame *Picture1 = nullptr;
    QLabel *imgGray = nullptr;
    QLabel *imgGreen = nullptr;
    QLabel *imgRed = nullptr;
    QLabel *imgYellow = nullptr;
    QLabel *lblAction = nullptr;

    // "&Edit"
    QListView *lstDns = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdVerify = nullptr;
    QPushButton *cmdVerifyAll = nullptr;

    // "&Options"
    QGroupBox *Frame2 = nullptr;
    QCheckBox *chkTop = nullptr;
    QCheckBox *chkBackground = nullptr;
    QCheckBox *chkShortcut = nullptr;
    QCheckBox *chkStartup = nullptr;
    QPushButton *cmdApply = nullptr;

    // "&Bookmarks"
    QGroupBox *Frame3 = nullptr;
    QLabel *lblExplorer = nullptr;
    QLineEdit *txtExplorer = nullptr;
    QToolButton *cmdExplorer = nullptr;
    QGroupBox *Frame4 = nullptr;
    QLabel *lblNetscape = nullptr;
    QLineEdit *txtNetscape = nullptr;
    QToolButton *cmdNetscape = nullptr;
    QLabel *Picture2 = nullptr;
    QLabel *Picture3 = nullptr;
    QPushButton *cmdScanBookmarks = nullptr;
    QListWidget *lstBookmarks = nullptr;
    FindFileZW *FindFileZW1 = nullptr;

    // The tray's pop-up menu.
    QMenu *mnuPopup = nullptr;
    QAction *mnuOpen = nullptr;
    QAction *mnuSave = nullptr;
    QAction *mnuReport = nullptr;
    QAction *mnuAbout = nullptr;
    QAction *mnuHelp = nullptr;
    QAction *mnuExit = nullptr;

    // The tray pictures: ready, working, found, failed.
    QIcon imgKestrix;
    QIcon imgKestrixY;
    QIcon imgKestrixG;
    QIcon imgKestrixR;

    StatusIndicator *indicator() const { return m_indicator.get(); }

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
    void cmdOK_Click();
    void cmdReport_Click();
    void mnuReport_Click();
    void cmdHelp_Click();
    void cmdAbout_Click();
    // F1: the help topic of the control that has the focus.
    void showContextHelp();
    void mnuOpen_Click();
    void SSTab1_Click();

    // "&Edit"
    void cmdDelete_Click();
    void cmdVerify_Click();
    void cmdVerifyAll_Click();
    void lstDns_DblClick(const QModelIndex &index);

    // "&Bookmarks"
    void cmdExplorer_Click();
    void cmdNetscape_Click();
    void cmdScanBookmarks_Click();

    // "&Options"
    void chkTop_Click();
    void chkBackground_Click();
    void chkShortcut_Click();
    void chkStartup_Click();
    void cmdApply_Click();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setupUi();
    void setupMenu();
    void fitFramesToContents();
    void connectSignals();
    void Form_Resize();
    void hideInTray();
    void trayClicked(TrayIcon::Click click);
    void QuitProgram();
    void commitData(QSessionManager &manager);
    // Puts a parked hosts file back on the way out, where no box may wait
    // for a person: a failure is written to standard error. True when
    // nothing stays parked.
    bool PutBackQuietly();

    bool CreateResolver();
    void UseRegistry();
    void ApplyDnsServers(const QString &servers);
    void ApplyLookupsInFlight(const QString &value);
    void markChanged(QCheckBox *box);
    void reportSettingsNotSaved(const QString &path, const QString &reason);
    void WriteBookmarkLocations();

    // A long pass's progress: the item it works on, counted against its
    // `total` items, in the tray tip or in the dialog; once the item is
    // done, the bar shows the share of the pass before it. The Abort
    // button's "stop" answer is read after each look-up.
    //
    // A fast line brings thousands of answers a second, far more than anyone
    // can read: the item is shown once per turn of the event loop, the last
    // one that turn started, as laying out its texts costs more than its
    // look-up.
    void showPassItem(const QString &name, qsizetype item, qsizetype total);
    void showPassItemNow();
    void showPassDone(qsizetype item, qsizetype total);
    bool passStopRequested() const;
    void clearStopRequest();

    // Start-up steps that other parts of the program fill in.
    void RegisterHelpFile();
    void LoadSettings();
    void CheckHostsFile();
    // A dismissed password dialog is said in panel 2; a failure in a box.
    bool SaveThroughHelper(const QByteArray &text);
    void optFindIp_Click();

    frmMainServices m_services;
    std::unique_ptr<Resolver> m_resolver;
    std::unique_ptr<Registry> m_ownRegistry;
    Registry *m_registry = nullptr;
    std::unique_ptr<ConnectionCheck> m_connection;
    std::unique_ptr<HostsHelper> m_ownHelper;
    HostsHelper *m_helper = nullptr;
    HostTable m_hosts;
    ReportData m_report;
    InputBox *m_input = nullptr;
    AddCommand *m_add = nullptr;
    VerifyCommand *m_verify = nullptr;
    BookmarkCommand *m_bookmarks = nullptr;
    HostsPlacement m_placement;
    QPointer<FrmPercent> m_frmPercent;
    QHash<QString, LookupPipeline *> m_passes;
    double m_progress = 0;
    struct PassItem
    {
        QString name;
        qsizetype item = 0;
        qsizetype total = 0;
    };
    std::optional<PassItem> m_passItemToShow; // on its way to showPassItemNow
    int m_lookupsInFlight = 1024;
    QPointer<frmReport> m_frmReport;
    QPointer<frmAbout> m_frmAbout;
    QPointer<HelpViewer> m_help;
    QString m_helpFile;
    std::unique_ptr<StatusIndicator> m_indicator;
    QPointer<frmSplash> m_splash;
    QLabel *m_panel1 = nullptr;
    QLabel *m_panel2 = nullptr;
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
