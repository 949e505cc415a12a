// The help of the main window: the Help command, F1 on a control, and the
// help file they open.

#include "gui/app/frmMain.h"
#include "gui/platform/HelpViewer.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>

namespace kestrix {

namespace {

// The controls with a topic of their own in the help file; the topic's
// anchor is the control's name. Anything else inside one of them, or on a
// tab page, gets the topic of what holds it.
const char *const kControlTopics[] = {
    "tabAdd",       "optFindIp",   "optFindDns",       "txtHostName",   "cmdOK",
    "Picture1",     "tabEdit",     "lstDns",           "cmdDelete",     "cmdVerify",
    "cmdVerifyAll", "tabOptions",  "chkTop",           "chkBackground", "chkShortcut",
    "chkStartup",   "cmdApply",    "tabBookmarks",     "txtExplorer",   "cmdExplorer",
    "txtNetscape",  "cmdNetscape", "cmdScanBookmarks", "lstBookmarks",  "cmdSave",
    "cmdReport",    "cmdHelp",     "cmdAbout",         "cmdExit",       "StatusBar1",
};

} // namespace

void frmMain::RegisterHelpFile()
{
    m_helpFile = QStringLiteral("kestrix.hlp");
}

HelpViewer *frmMain::helpViewer()
{
    // A window of its own, as a help window is: it is not hidden with the
    // main window when that goes to the tray.
    if (!m_help) {
        m_help = new HelpViewer(m_programDir, m_helpFile);
        m_help->setWindowIcon(windowIcon());
    }
    return m_help;
}

HelpViewer *frmMain::openHelpViewer() const
{
    return m_help;
}

void frmMain::cmdHelp_Click()
{
    helpViewer()->showContents();
}

void frmMain::showContextHelp()
{
    helpViewer()->showTopic(helpTopicFor(QApplication::focusWidget()));
}

QString frmMain::helpTopicFor(const QWidget *control) const
{
    for (const QWidget *w = control; w && w != this; w = w->parentWidget()) {
        // The tab strip stands for the tab in front.
        if (w == SSTab1->tabBar() || w == SSTab1)
            return SSTab1->currentWidget()->objectName();
        for (const char *topic : kControlTopics) {
            if (w->objectName() == QLatin1String(topic))
                return w->objectName();
        }
    }
    return HelpViewer::contentsTopic();
}

} // namespace kestrix
