#include "gui/app/HelpCommand.h"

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

HelpCommand::HelpCommand(QWidget &window, const QTabWidget &tabs)
    : QObject(&window), m_window(window), m_tabs(tabs)
{
}

HelpCommand::~HelpCommand()
{
    delete m_help.data();
}

void HelpCommand::RegisterHelpFile(const QString &programDir)
{
    m_programDir = programDir;
    m_helpFile = QStringLiteral("kestrix.hlp");
}

HelpViewer *HelpCommand::viewer()
{
    // A window of its own, as a help window is: it is not hidden with the
    // main window when that goes to the tray.
    if (!m_help) {
        m_help = new HelpViewer(m_programDir, m_helpFile);
        m_help->setWindowIcon(m_window.windowIcon());
    }
    return m_help;
}

HelpViewer *HelpCommand::openViewer() const
{
    return m_help;
}

void HelpCommand::closeViewer()
{
    if (m_help)
        m_help->close();
}

void HelpCommand::showContents()
{
    viewer()->showContents();
}

void HelpCommand::showContextHelp()
{
    viewer()->showTopic(topicFor(QApplication::focusWidget()));
}

QString HelpCommand::topicFor(const QWidget *control) const
{
    for (const QWidget *w = control; w && w != &m_window; w = w->parentWidget()) {
        // The tab strip stands for the tab in front.
        if (w == m_tabs.tabBar() || w == &m_tabs)
            return m_tabs.currentWidget()->objectName();
        for (const char *topic : kControlTopics) {
            if (w->objectName() == QLatin1String(topic))
                return w->objectName();
        }
    }
    return HelpViewer::contentsTopic();
}

} // namespace kestrix
