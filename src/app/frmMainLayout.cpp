// The main window's widgets, each at the place the layout gives it in twips.

#include "app/Icons.h"
#include "app/Layout.h"
#include "app/StatusIndicator.h"
#include "app/UniformListView.h"
#include "app/frmMain.h"
#include "bookmarks/FindFileZW.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace kestrix {

void frmMain::setupUi()
{
    // tw turns the layout's twip values into pixels, as tw.x and tw.y do here for sizes compared
    // with widget sizes.
    const Twips &tw = Twips::standard();
    // top places controls at their twip positions as given, on the window itself or inside a group
    // box, with no shift.
    const Placer top{tw};

    // The tray pictures are the program picture, plain for ready, and tinted yellow, green and red
    // for working, found and failed.
    imgKestrix = Icons::program();
    imgKestrixY = Icons::program(QColor(0xf0, 0xc0, 0x00));
    imgKestrixG = Icons::program(QColor(0x20, 0xa0, 0x30));
    imgKestrixR = Icons::program(QColor(0xd0, 0x20, 0x20));
    setWindowTitle(QStringLiteral("Kestrix"));
    setWindowIcon(imgKestrix);
    // Every other window of the program carries the icon too, also a box
    // shown at start before any window of its own is on screen.
    QApplication::setWindowIcon(imgKestrix);

    // The input box comes first, so it is first in the tab order.
    SSTab1 = named(new QTabWidget(this), "SSTab1");
    // The pages carry names of their own, for the help topic of each tab.
    auto *tabAdd = named(new QWidget, "tabAdd");
    auto *tabEdit = named(new QWidget, "tabEdit");
    auto *tabOptions = named(new QWidget, "tabOptions");
    auto *tabBookmarks = named(new QWidget, "tabBookmarks");
    SSTab1->addTab(tabAdd, QStringLiteral("&Add"));
    SSTab1->addTab(tabEdit, QStringLiteral("&Edit"));
    SSTab1->addTab(tabOptions, QStringLiteral("&Options"));
    SSTab1->addTab(tabBookmarks, QStringLiteral("&Bookmarks"));
    top.at(SSTab1, 120, 120, 4932, 3252);
    // The tab pages start below the tab bar, so tab places page controls with the bar's height
    // plus 2 pixels as its second value, against positions that count from the tab control's top.
    const Placer tab{tw, SSTab1->tabBar()->sizeHint().height() + 2};

    // "&Add"
    Frame1 = tab.at(named(new QGroupBox(QStringLiteral("Functions"), tabAdd), "Frame1"), 120, 600, 2295, 612);
    // Controls inside a frame go through top, as their positions count from the frame's own corner
    // and no tab bar lies above them.
    optFindIp = top.at(named(new QRadioButton(QStringLiteral("Find &Ip"), Frame1), "optFindIp",
                             QStringLiteral("Finds Ip addresses from Dns")),
                       120, 240, 855, 252);
    optFindDns = top.at(named(new QRadioButton(QStringLiteral("Find &Dns"), Frame1), "optFindDns",
                              QStringLiteral("Finds Dns from Ip addrrsses")),
                        1080, 240, 972, 252);
    // Find Ip is the choice a fresh window starts with.
    optFindIp->setChecked(true);
    lblHostName = tab.at(named(new QLabel(tabAdd), "lblHostName"), 120, 1560, 3492, 252);
    txtHostName = tab.at(named(new QPlainTextEdit(tabAdd), "txtHostName",
                               QStringLiteral("<Ctrl+Enter> for adding multiple items")),
                         120, 1800, 3492, 375);
    // Tab moves the focus on instead of typing into the box, and no wrapping keeps each name the
    // user enters on its own line.
    txtHostName->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtHostName->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtHostName->setTabChangesFocus(true);
    // Placed at the same spot as txtHostName and hidden at once, so it never shows.
    txtBckHostName = tab.at(named(new QPlainTextEdit(tabAdd), "txtBckHostName"), 120, 1800, 3492, 288);
    txtBckHostName->hide();
    cmdOK = tab.at(
        button(tabAdd, "cmdOK", QStringLiteral("OK"), QStringLiteral("Adds servers to the Hosts database")),
        3720, 1800, 1095, 375);
    cmdOK->setIcon(imgKestrix);
    // Marked default; the other push buttons are taken out of that role further down.
    cmdOK->setDefault(true);

    Picture1 = tab.at(named(new QFrame(tabAdd), "Picture1"), 120, 2400, 4692, 735);
    Picture1->setFrameShape(QFrame::StyledPanel);
    Picture1->setFrameShadow(QFrame::Sunken);
    // The size in pixels that 384 twips gives; the light's picture uses it unless the placed label
    // came out shorter.
    const int lightSize = tw.x(384);
    const auto makeLight = [&](const char *name, const QColor &colour) {
        // All four lights share one spot; StatusIndicator keeps only one of them visible at a
        // time.
        QLabel *light = top.at(named(new IndicatorLight(Picture1), name), 120, 120, 384, 384);
        light->setPixmap(Icons::light(colour, std::min(lightSize, light->height())));
        light->setAlignment(Qt::AlignCenter);
        return light;
    };
    imgGray = makeLight("imgGray", QColor(0x90, 0x90, 0x90));
    imgGreen = makeLight("imgGreen", QColor(0x20, 0xb0, 0x30));
    imgRed = makeLight("imgRed", QColor(0xe0, 0x20, 0x20));
    imgYellow = makeLight("imgYellow", QColor(0xf0, 0xd0, 0x00));
    lblAction = named(new QLabel(Picture1), "lblAction");
    QFont actionFont = font();
    actionFont.setPointSizeF(14.4);
    actionFont.setItalic(true);
    lblAction->setFont(actionFont);
    setTextColour(lblAction, QColor(0x00, 0x00, 0x80));
    // Centres the text's line in the frame: a 49-pixel frame and a 23-pixel line give a top of 13.
    lblAction->move(tw.x(600), (Picture1->height() - QFontMetrics(actionFont).height()) / 2);
    // The light order here (gray, yellow, green, red) is the order StatusIndicator indexes by the
    // Light value, so swapping two arguments swaps which light shows.
    m_indicator = std::make_unique<StatusIndicator>(lblAction, imgGray, imgYellow, imgGreen, imgRed);
    m_indicator->showReady();

    // "&Edit"
    lstDns = tab.at(named(new UniformListView(tabEdit), "lstDns"), 240, 480, 3252, 2544);
    // The list shows the host table directly, so changes to the table appear here without copying.
    lstDns->setModel(&m_hosts);
    // Uniform sizes let the view lay out a long hosts list without measuring each row.
    lstDns->setUniformItemSizes(true);
    // A click toggles a row without Ctrl, so several servers can be picked for Delete or Verify.
    lstDns->setSelectionMode(QAbstractItemView::MultiSelection);
    lstDns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cmdDelete = tab.at(button(tabEdit, "cmdDelete", QStringLiteral("&Delete"),
                              QStringLiteral("Deletes the selected servers from the Hosts database")),
                       3600, 480, 1095, 375);
    cmdVerify =
        tab.at(button(tabEdit, "cmdVerify", QStringLiteral("&Verify"),
                      QStringLiteral(" Check all selected servers in the Hosts database and correct all "
                                     "incorrect Ip addresses")),
               3600, 960, 1095, 375);
    cmdVerifyAll = tab.at(button(tabEdit, "cmdVerifyAll", QStringLiteral("Verify A&ll"),
                                 QStringLiteral("Check all servers in the Hosts database and correct all "
                                                "incorrect Ip addresses")),
                          3600, 1440, 1095, 375);

    // "&Options"
    Frame2 = tab.at(named(new QGroupBox(tabOptions), "Frame2"), 120, 480, 3492, 2652);
    chkTop = top.at(named(new QCheckBox(QStringLiteral("Always &visible"), Frame2), "chkTop",
                          QStringLiteral("Enables property \"Always on top\"")),
                    120, 360, 1335, 255);
    chkBackground =
        top.at(named(new QCheckBox(QStringLiteral("&Finding addresses in background mode"), Frame2),
                     "chkBackground", QStringLiteral("Finds addresses in minimized state")),
               120, 940, 3255, 255);
    chkShortcut = top.at(named(new QCheckBox(QStringLiteral("Add Shortcut to the &Desktop"), Frame2),
                               "chkShortcut", QStringLiteral("Creates a Shortcut of Kestrix in the Desktop")),
                         120, 1520, 2652, 255);
    chkStartup =
        top.at(named(new QCheckBox(QStringLiteral("Starts automatically with &Linux"), Frame2), "chkStartup",
                     QStringLiteral("Adds a Shortcut of Kestrix in the StartUp folder")),
               120, 2100, 3012, 252);
    cmdApply = tab.at(
        button(tabOptions, "cmdApply", QStringLiteral("A&pply"), QStringLiteral("Enables options selected")),
        3720, 600, 1095, 375);
    // Apply starts disabled, as no option has been changed yet.
    cmdApply->setEnabled(false);

    // "&Bookmarks"
    int grown = 0; // how far the last frame grew
    // Builds one bookmark frame and fills the four member pointers passed by reference, so both
    // frames share one layout.
    const auto bookmarkFrame = [&](const char *frameName, const QString &caption, int frameTop,
                                   const char *labelName, const QString &prompt, const char *textName,
                                   const char *browseName, const char *pictureName, const QColor &colour,
                                   QLabel *&label, QLineEdit *&text, QToolButton *&browse, QLabel *&picture) {
        auto *frame =
            tab.at(named(new QGroupBox(caption, tabBookmarks), frameName), 120, frameTop, 4692, 972);
        // This desktop draws the frame's title above its line, not on it: the
        // prompt goes below the line, and what follows it further down, in a
        // frame as much taller.
        const int drop = std::max(0, frame->contentsRect().top() + 2 - tw.y(240));
        // A negative shift moves every control placed through inFrame down by drop, keeping them
        // below the prompt.
        const Placer inFrame{tw, -drop};
        label = named(new QLabel(prompt, frame), labelName);
        // The prompt is moved by hand so it can sit drop pixels lower, and then sized to its text.
        label->move(tw.x(630), tw.y(240) + drop);
        label->adjustSize();
        text = inFrame.at(named(new QLineEdit(frame), textName), 630, 480, 3372, 372);
        browse = inFrame.at(named(new QToolButton(frame), browseName, QStringLiteral("Browse")), 4080, 480,
                            492, 375);
        browse->setIcon(Icons::folder());
        picture = inFrame.at(named(new QLabel(frame), pictureName), 120, 420, 432, 432);
        // The browser picture is drawn square, at the smaller side of the placed label.
        picture->setPixmap(Icons::browser(colour, std::min(picture->width(), picture->height())));
        // The frame grows by the same drop, so its lowest controls stay inside it.
        frame->resize(frame->width(), frame->height() + drop);
        grown = drop;
        return frame;
    };
    Frame3 = bookmarkFrame("Frame3", QStringLiteral("Internet Explorer"), 480, "lblExplorer",
                           QStringLiteral("Enter location of the Bookmark directory:"), "txtExplorer",
                           "cmdExplorer", "Picture3", QColor(0x20, 0x60, 0xc0), lblExplorer, txtExplorer,
                           cmdExplorer, Picture3);
    Frame4 =
        bookmarkFrame("Frame4", QStringLiteral("Netscape Navigator"), 1680, "lblNetscape",
                      QStringLiteral("Enter path of the Bookmark.htm file:"), "txtNetscape", "cmdNetscape",
                      "Picture2", QColor(0x10, 0x80, 0x70), lblNetscape, txtNetscape, cmdNetscape, Picture2);
    cmdScanBookmarks = tab.at(button(tabBookmarks, "cmdScanBookmarks", QStringLiteral("S&can"),
                                     QStringLiteral("Finds Ip addresses of your bookmarks")),
                              3600, 2760, 1095, 375);
    // The Scan button follows the frames down by the last frame's drop.
    cmdScanBookmarks->move(cmdScanBookmarks->x(), cmdScanBookmarks->y() + grown);
    lstBookmarks = tab.at(named(new QListWidget(tabBookmarks), "lstBookmarks"), 2880, 2760, 612, 240);
    // Kept in order by the scans, which sort without regard to case.
    lstBookmarks->hide();
    FindFileZW1 = new FindFileZW(this);
    FindFileZW1->setObjectName(QStringLiteral("FindFileZW1"));

    // The command column beside the tabs.
    cmdSave = top.at(button(this, "cmdSave", QStringLiteral("&Save"),
                            QStringLiteral("Saves modifies to the Hosts database")),
                     5160, 480, 1095, 375);
    cmdReport = top.at(button(this, "cmdReport", QStringLiteral("&Report..."),
                              QStringLiteral("Show a screen with some information about Kestrix")),
                       5160, 960, 1095, 375);
    cmdHelp = top.at(button(this, "cmdHelp", QStringLiteral("&Help"),
                            QStringLiteral("For contextual help set focus on some object and press F1")),
                     5160, 1440, 1095, 375);
    cmdAbout = top.at(button(this, "cmdAbout", QStringLiteral("Abou&t..."),
                             QStringLiteral("Show a screen with some information about Kestrix")),
                      5160, 1920, 1095, 375);
    cmdExit = top.at(button(this, "cmdExit", QStringLiteral("E&xit"), QStringLiteral("Exits Kestrix")), 5160,
                     2400, 1095, 375);
    // Only cmdOK is meant to act on Enter; these buttons are kept from taking the default role
    // when they have the focus.
    for (QPushButton *b : {cmdSave, cmdReport, cmdHelp, cmdAbout, cmdExit, cmdDelete, cmdVerify, cmdVerifyAll,
                           cmdApply, cmdScanBookmarks})
        b->setAutoDefault(false);

    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    m_panel1 = named(new QLabel(StatusBar1), "Panel1");
    m_panel2 = named(new QLabel(StatusBar1), "Panel2");
    m_panel1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_panel2->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    StatusBar1->addPermanentWidget(m_panel1);
    // Panel 2 gets stretch 1, so it takes all the width panel 1 leaves.
    StatusBar1->addPermanentWidget(m_panel2, 1);
    // Panel 1 is as wide as the count needs. The window is as wide as its
    // layout, or wider where the longest message a command leaves in panel 2
    // would not fit beside the count.
    const auto room = [](const QLabel *panel, const QString &text) {
        // Room for a text in a panel: its width, the frame on both sides and 8 pixels of margin.
        return panel->fontMetrics().horizontalAdvance(text) + 2 * panel->frameWidth() + 8;
    };
    // Panel 1 is sized for a seven-digit count, so it keeps one width as the count changes.
    m_panel1->setMinimumWidth(room(m_panel1, QStringLiteral("Servers known: 9999999 ")));
    const int barWidth =
        m_panel1->minimumWidth() +
        room(m_panel2, QStringLiteral("Check of all entries in the Hosts database aborted by the user")) + 16;
    // The command column's right edge is 5160 + 1095 twips, plus a 120-twip margin: 6375 twips,
    // unless the status bar needs more.
    const int clientWidth = std::max(tw.x(5160 + 1095 + 120), barWidth);
    const int statusHeight = std::max(tw.y(372), StatusBar1->sizeHint().height());
    // The window ends one margin below the tab control, plus the status bar's height.
    const int clientHeight = SSTab1->geometry().bottom() + 1 + tw.y(120) + statusHeight;
    // The window has no layout, so the status bar is placed at its bottom by hand, as wide as the
    // window.
    StatusBar1->setGeometry(0, clientHeight - statusHeight, clientWidth, statusHeight);
    // A fixed size: the twip positions assume a window that never resizes.
    setFixedSize(clientWidth, clientHeight);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // A one-shot, one-second timer; nothing here starts it.
    Timer1->setInterval(1000);
    Timer1->setSingleShot(true);

    // Runs after every control is placed, so each frame is measured against its final contents.
    fitFramesToContents();
    // The menu comes last, as setupMenu disables buttons together with their menu twins, which
    // must exist first.
    setupMenu();
}

// Grows each of the four group boxes to enclose its children plus a 120-twip right and a 60-twip
// bottom margin; expandedTo means a frame never shrinks below its placed size.
void frmMain::fitFramesToContents()
{
    // Frames grow around controls that grew to fit their captions.
    const Twips &tw = Twips::standard();
    for (QGroupBox *frame : {Frame1, Frame2, Frame3, Frame4}) {
        const QRect inside = frame->childrenRect();
        frame->resize(
            frame->size().expandedTo(QSize(inside.right() + tw.x(120), inside.bottom() + tw.y(60))));
    }
}

void frmMain::setupMenu()
{
    // The tray's pop-up menu; each item gets an object name matching its member.
    mnuPopup = new QMenu(QStringLiteral("PopupMnu"), this);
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
    // Open is the default action, the one drawn in bold.
    mnuPopup->setDefaultAction(mnuOpen);
    separator("mnuSeparator1");
    mnuSave = item("mnuSave", QStringLiteral("&Save"));
    mnuReport = item("mnuReport", QStringLiteral("&Report..."));
    separator("mnuSeparator2");
    mnuAbout = item("mnuAbout", QStringLiteral("&About..."));
    mnuHelp = item("mnuHelp", QStringLiteral("&Help"));
    separator("mnuSeparator3");
    mnuExit = item("mnuExit", QStringLiteral("&Exit"));
    // Save and Report start disabled, button and menu item alike, until there is something to save
    // or report.
    setCommandEnabled(cmdSave, false);
    setCommandEnabled(cmdReport, false);
}

} // namespace kestrix
