#include "gui/platform/QtPrompter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTemporaryDir>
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
// sidebar, and the dialog offers the filters in their order, the first chosen.
TEST(QtPrompter, FileDialogOffersThePlacesAfterItsOwn)
{
    QTemporaryDir places;
    ASSERT_TRUE(QDir(places.path()).mkpath("firefox/ab12.default"));
    ASSERT_TRUE(QDir(places.path()).mkpath("chromium/Default"));
    OpenFileRequest request;
    request.title = QStringLiteral("Open a file");
    request.filters = {QStringLiteral("Bookmark File (bookmark.htm)"), QStringLiteral("All Files (*)")};
    request.places = {places.filePath("firefox/ab12.default"), places.filePath("chromium/Default")};

    QList<QUrl> sidebar;
    QList<QUrl> own;
    QStringList filters;
    QString chosen;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        sidebar = dialog->sidebarUrls();
        filters = dialog->nameFilters();
        chosen = dialog->selectedNameFilter();
        own = QFileDialog().sidebarUrls();
        dialog->reject();
    });
    QtPrompter prompter;
    EXPECT_TRUE(prompter.pickFile(nullptr, request).isEmpty());
    const QList<QUrl> expected = own + QList<QUrl>{QUrl::fromLocalFile(request.places.at(0)),
                                                   QUrl::fromLocalFile(request.places.at(1))};
    EXPECT_EQ(sidebar, expected);
    EXPECT_EQ(filters, request.filters);
    EXPECT_EQ(chosen, request.filters.first());
}

} // namespace
} // namespace kestrix
