// The main window's widgets, each at the place the layout gives it in twips.

#include "gui/app/AddTab.h"
#include "gui/app/BookmarksTab.h"
#include "gui/app/EditTab.h"
#include "gui/app/HelpCommand.h"
#include "gui/app/OptionsTab.h"
#include "gui/app/frmMain.h"
#include "gui/widgets/Icons.h"
#include "gui/widgets/Layout.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace kestrix {

void frmMain::setupUi()
{
    const Twips &tw = Twips::standard();
    const Placer top{tw};

    m_trayPictures[int(TrayPicture::Ready)] = Icons::program();
    m_trayPictures[int(TrayPicture::Working)] = Icons::program(QColor(0xf0, 0xc0, 0x00));
    m_trayPictures[int(TrayPicture::Found)] = Icons::program(QColor(0x20, 0xa0, 0x30));
    m_trayPictures[int(TrayPicture::Failed)] = Icons::program(QColor(0xd0, 0x20, 0x20));
    setWindowTitle(QStringLiteral("Kestrix"));
    setWindowIcon(trayPicture(TrayPicture::Ready));
    // Every other window of the program carries the icon too, also a box
    // shown at start before any window of its own is on screen.
    QApplication::setWindowIcon(windowIcon());

    // The input box comes first, so it is first in the tab order.
    SSTab1 = named(new QTabWidget(this), "SSTab1");
    // Each page is a component of its own, named for the help topic of its tab.
    m_add = new AddTab(*this);
    m_edit = new EditTab(*this);
    m_options = new OptionsTab(*this);
    m_bookmarks = new BookmarksTab(*this);
    SSTab1->addTab(m_add, QStringLiteral("&Add"));
    SSTab1->addTab(m_edit, QStringLiteral("&Edit"));
    SSTab1->addTab(m_options, QStringLiteral("&Options"));
    SSTab1->addTab(m_bookmarks, QStringLiteral("&Bookmarks"));
    top.at(SSTab1, 120, 120, 4932, 3252);
    const Placer tab{tw, SSTab1->tabBar()->sizeHint().height() + 2};
    m_add->setupUi(tab);
    m_edit->setupUi(tab);
    m_options->setupUi(tab);
    m_bookmarks->setupUi(tab);

    // The command column beside the tabs.
    cmdSave = top.at(button(this, "cmdSave", QStringLiteral("&Save"),
                            QStringLiteral("Saves modifies to the Hosts database")),
                     5160, 480, 1095, 375);
    cmdReport = top.at(button(this, "cmdReport", QStringLiteral("&Report..."),
                              QStringLiteral("Show a screen with some information about Kestrix")),
                       5160, 960, 1095, 375);
    // The tip is About's, word for word; a screen reader gets what Report shows.
    cmdReport->setAccessibleDescription(
        QStringLiteral("Shows the servers added, verified, deleted and not found in this run"));
    cmdHelp = top.at(button(this, "cmdHelp", QStringLiteral("&Help"),
                            QStringLiteral("For contextual help set focus on some object and press F1")),
                     5160, 1440, 1095, 375);
    cmdAbout = top.at(button(this, "cmdAbout", QStringLiteral("Abou&t..."),
                             QStringLiteral("Show a screen with some information about Kestrix")),
                      5160, 1920, 1095, 375);
    cmdExit = top.at(button(this, "cmdExit", QStringLiteral("E&xit"), QStringLiteral("Exits Kestrix")), 5160,
                     2400, 1095, 375);
    for (QPushButton *b : {cmdSave, cmdReport, cmdHelp, cmdAbout, cmdExit})
        b->setAutoDefault(false);

    auto *StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    m_panel1 = named(new QLabel(StatusBar1), "Panel1");
    m_panel2 = named(new QLabel(StatusBar1), "Panel2");
    m_panel1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_panel2->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    StatusBar1->addPermanentWidget(m_panel1);
    StatusBar1->addPermanentWidget(m_panel2, 1);
    // Panel 1 is as wide as the count needs. The window is as wide as its
    // layout, or wider where the longest message a command leaves in panel 2
    // would not fit beside the count.
    const auto room = [](const QLabel *panel, const QString &text) {
        return panel->fontMetrics().horizontalAdvance(text) + 2 * panel->frameWidth() + 8;
    };
    m_panel1->setMinimumWidth(room(m_panel1, QStringLiteral("Servers known: 9999999 ")));
    const int barWidth =
        m_panel1->minimumWidth() +
        room(m_panel2, QStringLiteral("Check of all entries in the Hosts database aborted by the user")) + 16;
    const int clientWidth = std::max(tw.x(5160 + 1095 + 120), barWidth);
    const int statusHeight = std::max(tw.y(372), StatusBar1->sizeHint().height());
    const int clientHeight = SSTab1->geometry().bottom() + 1 + tw.y(120) + statusHeight;
    StatusBar1->setGeometry(0, clientHeight - statusHeight, clientWidth, statusHeight);
    setFixedSize(clientWidth, clientHeight);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer1->setSingleShot(true);

    setupMenu();
    m_help = new HelpCommand(*this, *SSTab1);
}

void frmMain::setupMenu()
{
    // The menu has no parent: a command that disables the window leaves it
    // enabled, and greys only its own items, as it greys their buttons.
    mnuPopup = new QMenu(QStringLiteral("PopupMnu"));
    mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    const auto item = [this](const char *name, const QString &caption) {
        QAction *action = mnuPopup->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    const auto separator = [this](const char *name) {
        mnuPopup->addSeparator()->setObjectName(QLatin1String(name));
    };
    mnuOpen = item("mnuOpen", QStringLiteral("&Open"));
    mnuPopup->setDefaultAction(mnuOpen);
    separator("mnuSeparator1");
    mnuSave = item("mnuSave", QStringLiteral("&Save"));
    mnuReport = item("mnuReport", QStringLiteral("&Report..."));
    separator("mnuSeparator2");
    mnuAbout = item("mnuAbout", QStringLiteral("&About..."));
    mnuHelp = item("mnuHelp", QStringLiteral("&Help"));
    separator("mnuSeparator3");
    mnuExit = item("mnuExit", QStringLiteral("&Exit"));
    setCommandEnabled(cmdSave, false);
    setCommandEnabled(cmdReport, false);
}

} // namespace kestrix
