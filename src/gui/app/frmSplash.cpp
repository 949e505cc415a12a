/*
 * Shows a splash window with the program's logo, name, platform, version, contact address and
 * notes in a grid inside a raised frame. Positions and sizes are given through `Twips` and
 * converted to pixels by `tw.x` and `tw.y`. The constructor builds the widgets, then `Form_Load`
 * fills in the name and version, then the window's size is fixed and it is centred. Any key, or a
 * mouse release on the frame, closes the window, and closing deletes it.
 */
#include "gui/app/frmSplash.h"

#include "base/about/ProgramInfo.h"
#include "gui/platform/Twips.h"
#include "gui/widgets/Icons.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace kestrix {

namespace {

// With `points` at 0 the label keeps its inherited font and `bold` is ignored. Vertical centring
// is always added to the alignment that is passed in.
QLabel *label(QWidget *parent, const char *name, const QString &text, double points = 0, bool bold = false,
              Qt::Alignment align = Qt::AlignLeft)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    if (points > 0) {
        QFont f = l->font();
        f.setPointSizeF(points);
        f.setBold(bold);
        l->setFont(f);
    }
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

} // namespace

frmSplash::frmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::WaitCursor);
    const Twips &tw = Twips::standard();

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Frame1->setLineWidth(2);
    // The outer layout has zero margins, so the frame fills the window and a click anywhere on it
    // reaches this filter.
    Frame1->installEventFilter(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Frame1);

    imgLogo = label(Frame1, "imgLogo", {});
    // The logo is scaled to fit the box while keeping its aspect ratio, then centred in a label
    // fixed to that same box.
    imgLogo->setPixmap(Icons::program().pixmap(64).scaled(tw.x(1905), tw.y(2040), Qt::KeepAspectRatio,
                                                          Qt::SmoothTransformation));
    imgLogo->setFixedSize(tw.x(1905), tw.y(2040));
    imgLogo->setAlignment(Qt::AlignCenter);
    lblProductName = label(Frame1, "lblProductName", {}, 32.4, true, Qt::AlignRight);
    lblPlatform = label(Frame1, "lblPlatform", QStringLiteral("for Linux users"), 15.6, true, Qt::AlignRight);
    lblVersion = label(Frame1, "lblVersion", {}, 12, true, Qt::AlignRight);
    auto *bugs = label(Frame1, "lblBugs", QStringLiteral("Bugs reports and suggestions:"));
    auto *mail = label(Frame1, "lblMail", QLatin1String(ProgramInfo::kMailAddress));
    auto *credits = label(Frame1, "lblCredits",
                          QStringLiteral("Kestrix keeps your hosts file filled with the servers you visit."));
    auto *terms = label(Frame1, "lblTerms",
                        QStringLiteral("Free to use and to share. It comes with no warranty: keep a backup "
                                       "of your hosts file."));
    credits->setWordWrap(true);
    terms->setWordWrap(true);

    auto *grid = new QGridLayout(Frame1);
    grid->setContentsMargins(tw.x(240), tw.y(200), tw.x(240), tw.y(200));
    // The logo spans rows 0 to 3 of column 0. The two notes below it span both columns.
    grid->addWidget(imgLogo, 0, 0, 4, 1, Qt::AlignTop);
    grid->addWidget(lblProductName, 0, 1);
    grid->addWidget(lblPlatform, 1, 1);
    grid->addWidget(lblVersion, 2, 1);
    auto *contact = new QVBoxLayout;
    contact->addWidget(bugs);
    contact->addWidget(mail);
    grid->addLayout(contact, 3, 1, Qt::AlignRight | Qt::AlignBottom);
    grid->addWidget(credits, 4, 0, 1, 2);
    grid->addWidget(terms, 5, 0, 1, 2);
    // Column 1 takes all the extra width, so the right-aligned texts line up at the frame's right
    // edge.
    grid->setColumnStretch(1, 1);

    // This must come before `sizeHint()` is read, since the product name and version text widen
    // the hint.
    Form_Load();
    const QSize designed(tw.x(7380), tw.y(4248));
    // Of a fixed size: a tiling compositor floats such a window, where it
    // would stretch a splash over its whole screen (Wayland has no window
    // types to tell it this is one).
    setFixedSize(designed.expandedTo(sizeHint()));
    // Subtracting the window's own centre from the screen's centre gives the top-left corner. With
    // no primary screen, the window keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmSplash::Form_Load()
{
    lblVersion->setText(QStringLiteral("Version ") + QStringLiteral(KESTRIX_VERSION));
    lblProductName->setText(QLatin1String(ProgramInfo::kProductName));
}

// A window manager gives a splash no keyboard of its own accord; any key
// must close it, so it asks for the keyboard as it shows.
void frmSplash::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    activateWindow();
}

void frmSplash::keyPressEvent(QKeyEvent *)
{
    close();
}

bool frmSplash::eventFilter(QObject *watched, QEvent *event)
{
    // The event is still passed on, so the frame handles it as usual.
    if (watched == Frame1 && event->type() == QEvent::MouseButtonRelease)
        close();
    return QWidget::eventFilter(watched, event);
}

} // namespace kestrix
