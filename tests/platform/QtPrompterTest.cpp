#include "gui/platform/QtPrompter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QListView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace kestrix {
namespace {

// A box is at least as wide as its title in bold with room for the title
// bar's menu and buttons, however short its text: the window manager would
// cut the title otherwise.
TEST(QtPrompter, BoxIsWideEnoughForItsTitle)
{
    for (const char *title : {"Error message", "Confirmation request", "Search of the Hosts file"}) {
        int width = 0;
        int titleRoom = 0;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QFont bold = box->font();
            bold.setBold(true);
            titleRoom =
                QFontMetrics(bold).horizontalAdvance(box->windowTitle()) + 3 * box->fontMetrics().height();
            width = box->width();
            box->done(QMessageBox::Ok);
        });
        QtPrompter prompter;
        prompter.ask(nullptr, QStringLiteral("No items selected"), QLatin1String(title), MsgIcon::Critical,
                     MsgButtons::Ok);
        EXPECT_GE(width, titleRoom) << title;
    }
}

// The places a file dialog is asked to offer follow the dialog's own in its
// sidebar, wide enough for their names, and the dialog offers the filters in
// their order, the first chosen. A click on a place enters it and chooses the
// places' filter.
TEST(QtPrompter, FileDialogOffersThePlacesAfterItsOwn)
{
    QTemporaryDir places;
    ASSERT_TRUE(QDir(places.path()).mkpath("firefox/ab12cd34.default-release"));
    ASSERT_TRUE(QDir(places.path()).mkpath("chromium/Default"));
    OpenFileRequest request;
    request.title = QStringLiteral("Open a file");
    request.filters = {QStringLiteral("Bookmark File (bookmark.htm)"), QStringLiteral("All Files (*)")};
    request.places = {places.filePath("firefox/ab12cd34.default-release"),
                      places.filePath("chromium/Default")};
    request.placesFilter = request.filters.at(1);

    QList<QUrl> sidebar;
    QList<QUrl> own;
    QStringList filters;
    QString chosen;
    QString chosenInPlace;
    QString entered;
    bool namesFit = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        sidebar = dialog->sidebarUrls();
        filters = dialog->nameFilters();
        chosen = dialog->selectedNameFilter();
        own = QFileDialog().sidebarUrls();
        auto *list = dialog->findChild<QListView *>(QStringLiteral("sidebar"));
        ASSERT_NE(list, nullptr);
        namesFit = true;
        for (int row = int(own.size()); row < list->model()->rowCount(); ++row)
            namesFit = namesFit && list->viewport()->width() >=
                                       list->sizeHintForIndex(list->model()->index(row, 0)).width();
        const QModelIndex place = list->model()->index(int(own.size()), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(place).center());
        entered = dialog->directory().absolutePath();
        chosenInPlace = dialog->selectedNameFilter();
        dialog->reject();
    });
    QtPrompter prompter;
    EXPECT_TRUE(prompter.pickFile(nullptr, request).isEmpty());
    const QList<QUrl> expected = own + QList<QUrl>{QUrl::fromLocalFile(request.places.at(0)),
                                                   QUrl::fromLocalFile(request.places.at(1))};
    EXPECT_EQ(sidebar, expected);
    EXPECT_EQ(filters, request.filters);
    EXPECT_EQ(chosen, request.filters.first());
    EXPECT_TRUE(namesFit);
    EXPECT_EQ(entered, request.places.at(0));
    EXPECT_EQ(chosenInPlace, request.placesFilter);
    // What the dialog keeps for next time is its own sidebar.
    EXPECT_EQ(QFileDialog().sidebarUrls(), own);
}

} // namespace
} // namespace kestrix
