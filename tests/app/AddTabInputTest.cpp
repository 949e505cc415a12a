/*
 * Tests the Add tab's input box through the main window fixture, and tests on a bare
 * QPlainTextEdit the line splitting that the add command reads its names with. Each change test
 * first moves the indicator, panel 2 and the tray away from ready with showFailure, so expectReady
 * can only pass afterwards if the change handler reset them. Mode switches, focus, typing and
 * drops are driven with QTest and synthetic events.
 */
#include "app/MainWindowFixture.h"
#include "gui/app/AddTab.h"
#include "gui/app/StatusIndicator.h"
#include "support/QtPrinters.h"

#include <QCheckBox>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace kestrix {
namespace {

using Light = StatusIndicator::Light;

// Prompts for Find Ip and Find Dns mode, in that order.
const QString kIpPrompt = QStringLiteral("Enter server addresses (e.g. www.MySite.com):");
const QString kDnsPrompt = QStringLiteral("Enter ip addresses (e.g. 123.4.567.89):");

class InputBoxTest : public test::MainWindowFixture
{
protected:
    // Puts the indicator and panel 2 somewhere other than ready.
    void showFailure()
    {
        addTab()->indicator()->showFailed(QStringLiteral("Unknown!"));
        window->setPanel2(QStringLiteral("Unknown probably due typing mistake or connection failed"));
    }

    void expectReady()
    {
        // isVisibleTo checks visibility relative to the window, so the images are judged even
        // while the window itself is hidden.
        EXPECT_EQ(addTab()->indicator()->light(), Light::Gray);
        EXPECT_TRUE(ui().imgGray->isVisibleTo(window.get()));
        EXPECT_FALSE(ui().imgRed->isVisibleTo(window.get()));
        EXPECT_EQ(ui().lblAction->text(), "Ready to go...");
        EXPECT_EQ(window->panel2(), "");
    }
};

TEST_F(InputBoxTest, StartsInFindIpModeWithAnEmptyFocusedBoxAndOkOffered)
{
    start();
    ASSERT_TRUE(showActive());
    EXPECT_TRUE(ui().optFindIp->isChecked());
    EXPECT_EQ(ui().lblHostName->text(), kIpPrompt);
    EXPECT_EQ(ui().txtHostName->toPlainText(), "");
    EXPECT_TRUE(ui().txtHostName->hasFocus());
    // OK on the empty box is how the user learns that a name is needed.
    EXPECT_TRUE(ui().cmdOK->isEnabled());
}

TEST_F(InputBoxTest, ModeButtonsChangeThePromptAndEmptyTheBox)
{
    start();
    ASSERT_TRUE(showActive());
    QTest::keyClicks(ui().txtHostName, "www.example.org");
    showFailure();

    QTest::mouseClick(ui().optFindDns, Qt::LeftButton);
    EXPECT_EQ(ui().lblHostName->text(), kDnsPrompt);
    EXPECT_EQ(ui().txtHostName->toPlainText(), "");
    // Emptying the box is a change, and the change handler offers OK only for text; at start no
    // change has run, so OK is still on there.
    EXPECT_FALSE(ui().cmdOK->isEnabled());
    expectReady();

    QTest::keyClicks(ui().txtHostName, "192.0.2.1");
    // Switching back empties the box again, dropping the typed address.
    QTest::mouseClick(ui().optFindIp, Qt::LeftButton);
    EXPECT_EQ(ui().lblHostName->text(), kIpPrompt);
    EXPECT_EQ(ui().txtHostName->toPlainText(), "");
}

TEST_F(InputBoxTest, EveryChangeMakesTheIndicatorReadyAndOffersOkOnlyForText)
{
    start();
    ASSERT_TRUE(showActive());
    ui().txtHostName->setFocus();
    showFailure();
    QTest::keyClick(ui().txtHostName, Qt::Key_A);
    expectReady();
    EXPECT_TRUE(ui().cmdOK->isEnabled());

    showFailure();
    // Backspace empties the one-letter box, which turns OK off; the next letter turns it on again.
    QTest::keyClick(ui().txtHostName, Qt::Key_Backspace);
    expectReady();
    EXPECT_FALSE(ui().cmdOK->isEnabled());
    QTest::keyClick(ui().txtHostName, Qt::Key_B);
    EXPECT_TRUE(ui().cmdOK->isEnabled());
}

TEST_F(InputBoxTest, InBackgroundModeAChangeResetsTheTray)
{
    start();
    ASSERT_TRUE(showActive());
    // The tray icon exists from the first minimise on.
    window->setWindowState(Qt::WindowMinimized);
    window->setWindowState(Qt::WindowNoState);
    window->show();
    ASSERT_TRUE(tray.shown);

    window->setTrayTip(QStringLiteral("Unknown!"));
    window->SetTrayIcon(window->trayPicture(CommandHost::TrayPicture::Failed));
    ui().txtHostName->setPlainText(QStringLiteral("a"));
    EXPECT_EQ(tray.tip, "Unknown!") << "background mode is off: the tray is left alone";

    ui().chkBackground->setChecked(true);
    // A different text, so setPlainText is a change; the icon is compared by cache key to show it
    // is the Ready picture.
    ui().txtHostName->setPlainText(QStringLiteral("ab"));
    EXPECT_EQ(tray.tip, "Ready to go...");
    EXPECT_EQ(tray.icon.cacheKey(), window->trayPicture(CommandHost::TrayPicture::Ready).cacheKey());
}

TEST_F(InputBoxTest, FocusSelectsTheWholeText)
{
    start();
    ASSERT_TRUE(showActive());
    ui().cmdExit->setFocus();
    ui().txtHostName->setPlainText(QStringLiteral("www.example.org\nnews.example.org"));
    ui().txtHostName->setFocus();
    // QTextCursor::selectedText gives a line break as U+2029, the paragraph separator, not as a
    // newline.
    EXPECT_EQ(ui().txtHostName->textCursor().selectedText(), QStringLiteral("www.example.org") +
                                                                 QChar::ParagraphSeparator +
                                                                 QStringLiteral("news.example.org"));
    // So typing replaces the previous input.
    QTest::keyClicks(ui().txtHostName, "ftp.example.org");
    EXPECT_EQ(ui().txtHostName->toPlainText(), "ftp.example.org");
}

TEST_F(InputBoxTest, TextDroppedFromAnotherProgramLandsInTheBox)
{
    start();
    ASSERT_TRUE(showActive());
    EXPECT_TRUE(ui().txtHostName->acceptDrops());
    QMimeData data;
    data.setText(QStringLiteral("news.example.org"));
    // Drop events go to the viewport, the widget of a scroll area that receives them.
    QWidget *target = ui().txtHostName->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // If the enter were refused, a real drag would not go on to move and drop, so the test stops
    // here too.
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_EQ(ui().txtHostName->toPlainText(), "news.example.org");
    EXPECT_TRUE(ui().cmdOK->isEnabled());
}

struct LinesCase
{
    const char *label;
    QString text;
    int count;
    QStringList lines; // lines 1..count, then one past the end
};

class LinesOfABox : public ::testing::TestWithParam<LinesCase>
{
};

TEST_P(LinesOfABox, AreSplitAtLineBreaksOnly)
{
    const LinesCase &c = GetParam();
    QPlainTextEdit box;
    // Wrapping at the widget's width, so the visual lines differ from the text's lines.
    box.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box.resize(60, 60); // narrow: wrapping must not make lines
    box.setPlainText(c.text);
    EXPECT_EQ(ContaLinee(&box), c.count);
    for (int i = 0; i < c.lines.size(); ++i)
        EXPECT_EQ(GetTextLine(&box, i + 1), c.lines[i]) << "line " << i + 1;
    // Both ends out of range give an empty line: count + 1 and 0.
    EXPECT_EQ(GetTextLine(&box, c.count + 1), "");
    EXPECT_EQ(GetTextLine(&box, 0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, LinesOfABox,
    ::testing::Values(LinesCase{"Empty", "", 1, {""}},
                      LinesCase{"OneLine", "www.example.org", 1, {"www.example.org"}},
                      LinesCase{"TrailingBreak", "a\nb\n", 3, {"a", "b", ""}},
                      LinesCase{"EmptyLineBetween", "a\n\nb", 3, {"a", "", "b"}},
                      LinesCase{"CarriageReturnLineFeed", "a\r\nb", 2, {"a", "b"}},
                      LinesCase{"LongLineIsCut", QString(2000, u'x') + "\nb", 2, {QString(1028, u'x'), "b"}},
                      LinesCase{"WidthOfTheBuffer", QString(1028, u'y'), 1, {QString(1028, u'y')}}),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
} // namespace kestrix
