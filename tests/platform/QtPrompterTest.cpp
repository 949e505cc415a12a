#include "gui/platform/QtPrompter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>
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

} // namespace
} // namespace kestrix
