/*
 * Builds the About dialog from a layout given in twips, then adjusts it for text that needs more
 * room than the layout allows. Wrapped labels take extra height, the title and version take the
 * width their text needs, and moveDownBelowGrown shifts what lies below them so the gaps stay as
 * drawn. The dialog is then sized to at least its drawn size and to whatever its children cover.
 * Mouse tracking on the window and an event filter on the two link labels drive the link colours
 * and clicks. StartSysInfo looks the information program up in the registry and reports through
 * the Prompter when nothing starts.
 */
#include "gui/about/frmAbout.h"

#include "base/about/ProgramInfo.h"
#include "base/platform/FileLookup.h"
#include "base/platform/Prompter.h"
#include "base/platform/Registry.h"
#include "base/platform/Shell.h"
#include "gui/widgets/Icons.h"
#include "gui/widgets/Layout.h"
#include "gui/widgets/WindowHelpers.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVersionNumber>
#include <algorithm>
#include <vector>

namespace kestrix {

namespace {

// Navy is the resting colour of the links and of the title, brightBlue marks the link under the
// pointer, and grey is the darker stroke of the etched separators.
const QColor navy(0x00, 0x00, 0x80);
const QColor brightBlue(0x00, 0x00, 0xff);
const QColor grey(0x80, 0x80, 0x80);

// Changes only the size, weight and underline of the widget's current font, so the family and
// other attributes stay as inherited.
void setPointFont(QWidget *widget, double points, bool bold, bool underline = false)
{
    QFont font = widget->font();
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setUnderline(underline);
    widget->setFont(font);
}

// One of the etched separators: a line of the given colour and thickness.
// The pointer passes through it to the window, as it would over a drawing.
QFrame *line(QWidget *parent, const char *name, const QColor &colour, int thickness, const QRect &where)
{
    auto *frame = named(new QFrame(parent), name);
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, colour);
    frame->setPalette(palette);
    // This also makes childAt skip the line, so mouseMoveEvent treats a move over a separator as a
    // move over the free area.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The height is the thickness and the rect's own height is ignored, which is why separator
    // passes a zero-height rect.
    frame->setGeometry(where.x(), where.y(), where.width(), thickness);
    return frame;
}

// A control as the layout draws it, and whether it moves the controls below
// when it grows (the separators never do).
struct Placed
{
    QWidget *widget;
    // The rectangle from the layout in pixels, before any growth; comparing it with the widget's
    // current geometry gives how much the control grew.
    QRect design;
    bool pushes = true;
};

// Controls that grew with their text push everything under them down by as
// much, so every gap of the layout stays as drawn.
void moveDownBelowGrown(std::vector<Placed> placed)
{
    // Sorting by drawn top means every control that can push another has already been moved before
    // that one is placed; stable_sort keeps equal tops in the order they were added.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed &a, const Placed &b) { return a.design.top() < b.design.top(); });
    for (size_t i = 0; i < placed.size(); ++i) {
        const QRect mine = placed[i].widget->geometry();
        int push = 0;
        // Growth cascades because above.bottom() is the current geometry, which already includes
        // any push it got: a control pushed 10 px that also grew 5 px pushes those below it by 15.
        // Only the largest push counts, and only from a control that overlaps horizontally and
        // lies wholly above.
        for (size_t j = 0; j < i; ++j) {
            const QRect above = placed[j].widget->geometry();
            const bool overlapsAcross = above.left() <= mine.right() && mine.left() <= above.right();
            if (placed[j].pushes && overlapsAcross && placed[j].design.bottom() < placed[i].design.top())
                push = std::max(push, above.bottom() - placed[j].design.bottom());
        }
        // Only the vertical position changes; x stays where the widget already is.
        placed[i].widget->move(mine.x(), placed[i].design.top() + push);
    }
}

} // namespace

// A fixed-size dialog with only a title bar, a system menu and a close button, so no minimise,
// maximise or help buttons appear.
frmAbout::frmAbout(Registry &registry, Shell &shell, Prompter &prompter, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_registry(registry), m_shell(shell), m_prompter(prompter)
{
    setupUi();
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
    // Tracking makes mouse moves arrive without a button held, which the hover colours need; the
    // links get the same and report through eventFilter.
    setMouseTracking(true);
    for (QLabel *link : {lblHomePage, lblEmail}) {
        link->setMouseTracking(true);
        link->installEventFilter(this);
    }
}

void frmAbout::setupUi()
{
    const Twips &tw = Twips::standard();
    const Placer at{tw};
    std::vector<Placed> placed;
    // Sets the geometry through the Placer, records the drawn rect for moveDownBelowGrown, and
    // returns the widget so the call can wrap its creation.
    const auto place = [&](auto *widget, int left, int top, int width, int height) {
        at.at(widget, left, top, width, height);
        placed.push_back({widget, tw.rect(left, top, width, height)});
        return widget;
    };
    // Text that wraps keeps its width and takes the lines it needs.
    const auto placeWrapped = [&](QLabel *label, int left, int top, int width, int height) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        const QRect design = tw.rect(left, top, width, height);
        // For example, text that needs 70 px at the drawn width with a drawn height of 57 px makes
        // the label 70 px tall, a growth of 13 that pushes the controls below.
        label->setGeometry(design.x(), design.y(), design.width(),
                           std::max(design.height(), label->heightForWidth(design.width())));
        placed.push_back({label, design});
        return label;
    };
    const auto separator = [&](const char *name, const QColor &colour, int thickness, int left, int top,
                               int right) {
        const QRect where = tw.rect(left, top, right - left, 0);
        QFrame *frame = line(this, name, colour, thickness, where);
        // Recorded with pushes false, so a separator moves down with the controls above it but
        // never moves anything itself.
        placed.push_back({frame, frame->geometry(), false});
        return frame;
    };
    setObjectName(QStringLiteral("frmAbout"));
    setWindowIcon(Icons::program());

    // The separators lie under the controls, as lines drawn on the window would.
    Line1[0] = separator("Line1(0)", Qt::white, 2, 120, 2040, 5640);
    Line1[1] = separator("Line1(1)", grey, 1, 120, 2160, 5690);
    Line1[2] = separator("Line1(2)", Qt::white, 2, 120, 3120, 5675);

    picIcon = named(new QLabel(this), "picIcon");
    picIcon->setPixmap(Icons::program().pixmap(tw.x(432)));
    // The icon takes the size of the pixmap the icon gives for 432 twips, which may differ from
    // the drawn square, so its actual geometry is recorded as its design.
    picIcon->setGeometry(QRect(tw.rect(120, 120, 432, 432).topLeft(), picIcon->pixmap().size()));
    placed.push_back({picIcon, picIcon->geometry()});

    lblTitle = named(new QLabel(this), "lblTitle");
    lblTitle->setFrameStyle(QFrame::Box | QFrame::Plain);
    setPointFont(lblTitle, 9.6, true);
    setTextColour(lblTitle, navy);
    lblVersion = named(new QLabel(QStringLiteral("Written by ") + QLatin1String(ProgramInfo::kAuthor), this),
                       "lblVersion");
    Label3 =
        named(new QLabel(QStringLiteral("If you like Kestrix send an email to the author  that includes: "
                                        "your name, nationality and email address (optional), where you "
                                        "find it, how you like it, any bugs you have found and any ways "
                                        "you thought of to improve it."),
                         this),
              "Label3");
    placeWrapped(Label3, 720, 960, 4692, 852);

    cmdOK = place(named(new QPushButton(QStringLiteral("OK"), this), "cmdOK"), 4245, 2148, 1260, 345);
    // The default button, so Enter closes the box.
    cmdOK->setDefault(true);
    lblDisclaimer = named(new QLabel(QLatin1String(ProgramInfo::kTermsOfUse), this), "lblDisclaimer");
    setTextColour(lblDisclaimer, Qt::black);
    placeWrapped(lblDisclaimer, 120, 2400, 3876, 504);
    cmdSysInfo = place(named(new QPushButton(QStringLiteral("&System Info..."), this), "cmdSysInfo"), 4260,
                       2592, 1245, 345);

    Label2 = place(named(new QLabel(QStringLiteral("Home Page: "), this), "Label2"), 120, 3360, 0, 192);
    Label4 = place(named(new QLabel(QStringLiteral("E-mail: "), this), "Label4"), 120, 3720, 0, 192);
    lblHomePage = named(new QLabel(QLatin1String(ProgramInfo::kHomePage), this), "lblHomePage");
    lblEmail = named(new QLabel(QLatin1String(ProgramInfo::kMailAddress), this), "lblEmail");
    // The links start where the longer of their captions ends, if that is
    // further than the layout has them.
    const int linkLeft =
        std::max(tw.x(1080), std::max(Label2->geometry().right(), Label4->geometry().right()) + 1);
    // Each link is recorded at its drawn left of 1080 twips and then moved to linkLeft; the
    // recorded design keeps the drawn left, while the overlap test uses the moved geometry.
    for (const auto &[link, top] : {std::pair{lblHomePage, 3360}, std::pair{lblEmail, 3720}}) {
        setPointFont(link, 7.8, false, true);
        setTextColour(link, navy);
        link->setCursor(Qt::PointingHandCursor);
        place(link, 1080, top, 0, 192);
        link->move(linkLeft, link->y());
    }

    // The box loads once, as it is built; the title then gets the room its
    // text needs.
    Form_Load();
    place(lblTitle, 720, 120, 0, 288);
    place(lblVersion, 720, 600, 0, 192);
    moveDownBelowGrown(placed);

    // Put at the bottom of the stacking order once every control exists, so no control is drawn
    // under a line.
    for (QFrame *separatorLine : Line1)
        separatorLine->lower();
    const QRect inside = childrenRect();
    // The drawn size, 5652 by 4032 twips, is a minimum; children reaching further get 120 twips of
    // margin to the right and 240 below. For example, a child ending at pixel 400 where 120 twips
    // are 8 px asks for a width of 409.
    setFixedSize(QSize(tw.x(5652), tw.y(4032))
                     .expandedTo(QSize(inside.right() + 1 + tw.x(120), inside.bottom() + 1 + tw.y(240))));
    move(tw.x(2892), tw.y(2520));
}

void frmAbout::Form_Load()
{
    const QString title = QLatin1String(ProgramInfo::kProductName);
    // Only the major and minor numbers are shown and any further components are dropped; a string
    // QVersionNumber cannot parse shows as 0.0.
    const QVersionNumber version = QVersionNumber::fromString(QStringLiteral(KESTRIX_VERSION));
    setWindowTitle(QStringLiteral("About ") + title);
    // The leading and trailing spaces keep the text off the label's box frame.
    lblTitle->setText(u' ' + title + QStringLiteral("   Version ") + QString::number(version.majorVersion()) +
                      u'.' + QString::number(version.minorVersion()) + u' ');
}

void frmAbout::cmdOK_Click()
{
    // Hiding rather than closing keeps the dialog and its state for the next time it is shown.
    hide();
}

void frmAbout::reject()
{
    cmdOK_Click();
}

void frmAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

void frmAbout::StartSysInfo()
{
    QString path;
    bool started = false;
    // A value that is present but empty, or a program that fails to start, ends the search: the
    // second location is tried only when this first value cannot be read.
    if (GetKeyValue(m_registry, RegRoot::LocalMachine, QString::fromUtf16(kSystemInfoKey),
                    QStringLiteral("PATH"), path)) {
        started = !path.isEmpty() && m_shell.startProgram(path, {});
    } else if (GetKeyValue(m_registry, RegRoot::LocalMachine,
                           QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                           QStringLiteral("MSINFO"), path) &&
               !path.isEmpty()) {
        // The second value is a folder, and the program in it is matched without regard to case.
        const QString program = findFileNoCase(path, QStringLiteral("MSINFO32.EXE"));
        started = !program.isEmpty() && m_shell.startProgram(program, {});
    }
    if (!started)
        m_prompter.ask(this, QStringLiteral("System Information Is Unavailable At This Time"),
                       QLatin1String(ProgramInfo::kProductName), MsgIcon::None, MsgButtons::Ok);
}

void frmAbout::openLink(const QString &address)
{
    // Whether the desktop has a program for it is not reported: with none,
    // only the short hourglass shows that anything was tried.
    WaitCursor wait;
    // The hourglass lasts only while openDocument runs, since the WaitCursor restores the pointer
    // when the method returns.
    m_shell.openDocument(QUrl(address));
}

void frmAbout::lblEmail_Click()
{
    openLink(QStringLiteral("mailto:") + QLatin1String(ProgramInfo::kMailAddress));
}

void frmAbout::lblHomePage_Click()
{
    openLink(QLatin1String(ProgramInfo::kHomePage));
}

void frmAbout::lblEmail_MouseMove()
{
    setTextColour(lblEmail, brightBlue);
}

void frmAbout::lblHomePage_MouseMove()
{
    setTextColour(lblHomePage, brightBlue);
}

void frmAbout::Form_MouseMove()
{
    // Both links are reset, because the window cannot tell which one the pointer left.
    setTextColour(lblEmail, navy);
    setTextColour(lblHomePage, navy);
}

void frmAbout::mouseMoveEvent(QMouseEvent *event)
{
    // Moves over a caption without a handler of its own come here too; only
    // the free area counts.
    if (!childAt(event->position().toPoint()))
        Form_MouseMove();
    // Passed on so the base class still handles the move.
    QDialog::mouseMoveEvent(event);
}

bool frmAbout::eventFilter(QObject *watched, QEvent *event)
{
    const bool link = watched == lblEmail || watched == lblHomePage;
    if (link && event->type() == QEvent::MouseMove) {
        if (watched == lblEmail)
            lblEmail_MouseMove();
        else
            lblHomePage_MouseMove();
    } else if (link && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const auto *label = static_cast<QLabel *>(watched);
        // A click counts only when the left button is released inside the label, so pressing on a
        // link and leaving it before releasing opens nothing.
        if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
            if (watched == lblEmail)
                lblEmail_Click();
            else
                lblHomePage_Click();
        }
    }
    // Never consumes the event, so the labels still get every move and release.
    return QDialog::eventFilter(watched, event);
}

} // namespace kestrix
