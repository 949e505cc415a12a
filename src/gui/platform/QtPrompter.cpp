#include "gui/platform/QtPrompter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QListView>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QUrl>
#include <algorithm>

namespace kestrix {

namespace {

QMessageBox::Icon toQt(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The window manager draws the title in a bold font of its own, between the
// window's menu and its buttons: a box as narrow as its text ("No items
// selected") would have its title cut to "Error mes...".
void fitTitle(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    QFont bold = box.font();
    bold.setBold(true);
    const int wanted =
        QFontMetrics(bold).horizontalAdvance(box.windowTitle()) * 5 / 4 + 6 * box.fontMetrics().height();
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                  1, grid->columnCount());
}

// Keeps a box in the middle of its screen as it takes its size, which a
// message box does only as it is shown.
class ScreenCentre : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            auto *box = static_cast<QWidget *>(watched);
            if (const QScreen *screen = box->screen())
                box->move(screen->availableGeometry().center() - box->rect().center());
        }
        return false;
    }
};

// A box over a window that is not on screen (the window during start-up, a
// second start's, the one hidden in the tray) would open where that window
// lies, at the top-left corner, and under any window kept on top: the user
// would see nothing happen. Such a box stands alone, centred on the screen
// and above every other window.
void placeWithoutOwner(QMessageBox &box, const QWidget *owner)
{
    if (owner && owner->isVisible() && !owner->isMinimized())
        return;
    box.setParent(nullptr, box.windowFlags() | Qt::WindowStaysOnTopHint);
    box.installEventFilter(new ScreenCentre(&box));
}

// The request's places at the end of the dialog's sidebar, wide enough to
// show their names; entering one chooses the filter that shows what is kept
// there. Only Qt's own dialog takes places of the program's. Gives the
// sidebar as it was, which the dialog should keep for next time.
QList<QUrl> offerPlaces(QFileDialog &dialog, const OpenFileRequest &request)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QList<QUrl> own = dialog.sidebarUrls();
    QList<QUrl> sidebar = own;
    QStringList places;
    for (const QString &place : request.places) {
        sidebar.append(QUrl::fromLocalFile(place));
        places << QDir::cleanPath(place);
    }
    dialog.setSidebarUrls(sidebar);
    if (auto *list = dialog.findChild<QListView *>(QStringLiteral("sidebar"))) {
        int widest = 0;
        for (int row = int(own.size()); row < list->model()->rowCount(); ++row)
            widest = std::max(widest, list->sizeHintForIndex(list->model()->index(row, 0)).width());
        const int wanted = widest + 2 * list->frameWidth() + list->fontMetrics().height();
        list->setMinimumWidth(std::min(wanted, 40 * list->fontMetrics().averageCharWidth()));
    }
    if (!request.placesFilter.isEmpty()) {
        QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog,
                         [&dialog, places, filter = request.placesFilter](const QString &folder) {
                             if (places.contains(QDir::cleanPath(folder)))
                                 dialog.selectNameFilter(filter);
                         });
    }
    return own;
}

} // namespace

MsgAnswer QtPrompter::ask(QObject *owner, const QString &text, const QString &title, MsgIcon icon,
                          MsgButtons buttons)
{
    QMessageBox box(toQt(icon), title, text, QMessageBox::NoButton, qobject_cast<QWidget *>(owner));
    switch (buttons) {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    fitTitle(box);
    placeWithoutOwner(box, qobject_cast<QWidget *>(owner));
    // A box asked while a long command shows the hourglass must still show
    // the normal pointer.
    const bool waiting = QApplication::overrideCursor() != nullptr;
    if (waiting)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int answer = box.exec();
    if (waiting)
        QApplication::restoreOverrideCursor();
    switch (answer) {
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Cancel:
        return MsgAnswer::Cancel;
    default:
        return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
    }
}

// Both dialogs start in the user's home folder, where browsers export their
// bookmarks, not in the program directory.
QString QtPrompter::pickFolder(QObject *owner, const QString &title)
{
    return QFileDialog::getExistingDirectory(qobject_cast<QWidget *>(owner), title, QDir::homePath(),
                                             QFileDialog::ShowDirsOnly);
}

QString QtPrompter::pickFile(QObject *owner, const OpenFileRequest &request)
{
    QFileDialog dialog(qobject_cast<QWidget *>(owner), request.title, QDir::homePath());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setNameFilters(request.filters);
    dialog.selectFile(request.fileName);
    const QList<QUrl> own = request.places.isEmpty() ? QList<QUrl>() : offerPlaces(dialog, request);
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // The dialog keeps its sidebar in the user's Qt settings as it closes:
    // the places found this time are not the user's own.
    if (!request.places.isEmpty())
        dialog.setSidebarUrls(own);
    return chosen ? dialog.selectedFiles().constFirst() : QString();
}

} // namespace kestrix
