/*
 * Tests the About box both as the main window opens it and on its own. The first fixture drives it
 * through the main window: one box is made on first request, reused, hidden rather than destroyed,
 * and its stay-on-top flag follows the Always visible option. The second fixture builds the box
 * with an in-memory registry, a recording shell and a scripted prompter, so link clicks and System
 * Info can be checked without starting anything. Parameterized suites cover the registry search
 * for System Info and the layout at two font scales.
 */
#include "gui/about/frmAbout.h"

#include "../app/MainWindowFixture.h"
#include "base/platform/Prompter.h"
#include "gui/platform/Twips.h"
#include "support/MemoryRegistry.h"
#include "support/RecordingShell.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace kestrix {
namespace {

using test::MemoryRegistry;
using test::RecordingShell;

const QColor navy(0x00, 0x00, 0x80);
const QColor brightBlue(0x00, 0x00, 0xff);
// The key whose PATH value names the tool directly, and the one below it, whose MSINFO value names
// a folder expected to hold msinfo32.exe.
const QString kToolKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString kLocationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
// The one message System Info gives for a tool it cannot find or start.
const QString kUnavailable = QStringLiteral("System Information Is Unavailable At This Time");

// The About box as the main window opens it: its button, its tray menu entry,
// Esc, and the "Always visible" option.
class AboutFromMainWindow : public test::MainWindowFixture
{
protected:
    // Looks the box up by object name, so it is null until the main window first makes one.
    frmAbout *about() const { return window->findChild<frmAbout *>(QStringLiteral("frmAbout")); }
};

TEST_F(AboutFromMainWindow, IsMadeOnceAndHiddenByOkEnterAndEsc)
{
    start();
    ASSERT_EQ(about(), nullptr) << "made when first asked for";
    ASSERT_TRUE(showActive());

    // SCOPED_TRACE labels each failure with the way the box was opened; an ASSERT here leaves only
    // this lambda, not the test.
    const auto openAndCheck = [&](const char *how) {
        SCOPED_TRACE(how);
        frmAbout *box = about();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal) << "the main window waits for it";
        EXPECT_EQ(box->windowTitle(), "About Kestrix");
        EXPECT_EQ(box->lblTitle->text(), " Kestrix   Version 2.0 ");
        EXPECT_EQ(
            box->Label3->text(),
            "If you like Kestrix send an email to the author  that includes: your name, nationality and "
            "email address (optional), where you find it, how you like it, any bugs you have found and "
            "any ways you thought of to improve it.");
        EXPECT_EQ(box->cmdSysInfo->text(), "&System Info...");
        EXPECT_EQ(box->Label2->text(), "Home Page: ");
        EXPECT_EQ(box->Label4->text(), "E-mail: ");
        EXPECT_TRUE(box->cmdOK->isDefault());
    };

    ui().cmdAbout->click();
    openAndCheck("the About button");
    frmAbout *first = about();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_FALSE(first->isVisible());

    ui().mnuAbout->trigger();
    openAndCheck("the tray menu");
    EXPECT_EQ(about(), first) << "the same window, not a new one";
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_FALSE(first->isVisible());

    ui().cmdAbout->click();
    openAndCheck("the button again");
    first->cmdOK->click();
    EXPECT_FALSE(first->isVisible());
    // Shown again by hand only to try the window's close, which must hide the box and keep the
    // same object.
    first->show();
    first->close();
    EXPECT_EQ(about(), first) << "the title bar's close hides it too";
    // One child after three openings: no way of opening made a second box.
    EXPECT_EQ(window->findChildren<frmAbout *>().size(), 1);
}

TEST_F(AboutFromMainWindow, StaysOnTopOnlyWhileAlwaysVisibleIsOn)
{
    start();
    ui().cmdAbout->click();
    // The flag is set from the option each time the box opens, both when the option turns on and
    // when it turns off again.
    EXPECT_FALSE(about()->windowFlags() & Qt::WindowStaysOnTopHint);
    about()->cmdOK->click();

    ui().chkTop->setChecked(true);
    ui().cmdAbout->click();
    EXPECT_TRUE(about()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(about()->isVisible());
    about()->cmdOK->click();

    ui().chkTop->setChecked(false);
    ui().cmdAbout->click();
    EXPECT_FALSE(about()->windowFlags() & Qt::WindowStaysOnTopHint);
}

// The box on its own, with a registry, a shell and message boxes of the test's.
class AboutBox : public ::testing::Test
{
protected:
    // Made on first use, so a test can fill the registry or change the application font before the
    // box is built.
    frmAbout &box()
    {
        if (!m_box) {
            m_box = std::make_unique<frmAbout>(registry, shell, prompter);
            m_box->show();
        }
        return *m_box;
    }

    void moveOver(QWidget *widget, QPoint pos)
    {
        // A move with no button held, sent straight to the widget: a hover at pos in the widget's
        // own coordinates.
        QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }

    // A point of the box that no control covers.
    QPoint freeArea()
    {
        // Scans every second pixel, row by row, and returns the first with no child; if there is
        // none, the test fails and gets (0, 0).
        for (int y = 0; y < box().height(); y += 2)
            for (int x = 0; x < box().width(); x += 2)
                if (!box().childAt(x, y))
                    return {x, y};
        ADD_FAILURE() << "no free area";
        return {};
    }

    // The text colour of a label, which is how the links show their state.
    static QColor colour(const QLabel *label) { return label->palette().color(QPalette::WindowText); }

    MemoryRegistry registry;
    RecordingShell shell;
    ScriptedPrompter prompter;

private:
    std::unique_ptr<frmAbout> m_box;
};

TEST_F(AboutBox, LinksTurnBrightUnderThePointerAndNavyOverTheFreeArea)
{
    frmAbout &about = box();
    QLabel *mail = about.lblEmail;
    QLabel *home = about.lblHomePage;
    EXPECT_EQ(colour(mail), navy);
    EXPECT_EQ(colour(home), navy);
    EXPECT_TRUE(mail->font().underline());

    moveOver(mail, {2, 2});
    EXPECT_EQ(colour(mail), brightBlue);
    EXPECT_EQ(colour(home), navy);
    // Straight from one link onto the other: the first stays bright until
    // the pointer crosses the free area.
    moveOver(home, {2, 2});
    EXPECT_EQ(colour(mail), brightBlue);
    EXPECT_EQ(colour(home), brightBlue);
    // A caption beside the links is not the free area.
    moveOver(&about, about.Label2->geometry().center());
    EXPECT_EQ(colour(home), brightBlue);

    // One move over the free area resets both links at once.
    moveOver(&about, freeArea());
    EXPECT_EQ(colour(mail), navy);
    EXPECT_EQ(colour(home), navy);
}

TEST_F(AboutBox, LinksOpenTheMailAddressAndTheHomePage)
{
    frmAbout &about = box();
    EXPECT_EQ(about.lblEmail->text(), "kestrix@example.org");
    EXPECT_EQ(about.lblHomePage->text(), "https://kestrix.example.org/");
    QTest::mouseClick(about.lblEmail, Qt::LeftButton);
    QTest::mouseClick(about.lblHomePage, Qt::LeftButton);
    QTest::mouseClick(about.lblEmail, Qt::RightButton);
    // The desktop having no program for it changes nothing visible.
    shell.canStart = false;
    QTest::mouseClick(about.lblHomePage, Qt::LeftButton);

    // Four clicks, three entries: the right click added none, and the click made while canStart is
    // false is still recorded.
    ASSERT_EQ(shell.opened().size(), 3);
    EXPECT_EQ(shell.opened()[0], QUrl(QStringLiteral("mailto:kestrix@example.org")));
    EXPECT_EQ(shell.opened()[1], QUrl(QStringLiteral("https://kestrix.example.org/")));
    EXPECT_EQ(shell.opened()[2], QUrl(QStringLiteral("https://kestrix.example.org/")));
    EXPECT_TRUE(prompter.boxes().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass is gone again";
    EXPECT_TRUE(about.isVisible());
}

struct SysInfoCase
{
    const char *label;
    test::StoredValue toolPath;     // the tool's own key
    test::StoredValue toolLocation; // the folder key
    bool toolInFolder;              // the folder holds msinfo32.exe
    bool canStart;
    // The program started, relative to the folder when it starts with '/'
    // inside it; empty: the message instead.
    const char *started;
};

class SysInfo : public AboutBox, public ::testing::WithParamInterface<SysInfoCase>
{
};

TEST_P(SysInfo, StartsTheToolTheRegistryNamesOrSaysItIsUnavailable)
{
    const SysInfoCase &c = GetParam();
    // Removed with its contents when the test ends, so each case gets its own folder.
    QTemporaryDir folder;
    if (c.toolInFolder)
        test::writeFile(folder.filePath(QStringLiteral("msinfo32.exe")), "tool");
    test::StoredValue location = c.toolLocation;
    // The folder's path is only known at run time, so a location of "FOLDER" is replaced with it.
    if (location.data == "FOLDER")
        location.data = folder.path().toUtf8();
    registry.store(RegRoot::LocalMachine, kToolKey, QStringLiteral("PATH"), c.toolPath);
    registry.store(RegRoot::LocalMachine, kLocationKey, QStringLiteral("MSINFO"), location);
    shell.canStart = c.canStart;

    box().cmdSysInfo->click();

    // The expected program gets the same replacement, so "FOLDER/msinfo32.exe" names the file
    // written above.
    const QString expected = QString::fromUtf8(c.started).replace(QStringLiteral("FOLDER"), folder.path());
    // A case with an expected program checks that exactly one start was tried, with no arguments.
    if (!expected.isEmpty()) {
        ASSERT_EQ(shell.started().size(), 1);
        EXPECT_EQ(shell.started()[0].program, expected);
        EXPECT_TRUE(shell.started()[0].arguments.isEmpty());
    }
    // The message appears when nothing was found, and also when a program was found but could not
    // start.
    if (!c.canStart || expected.isEmpty()) {
        ASSERT_EQ(prompter.boxes().size(), 1);
        const ScriptedPrompter::Box &message = prompter.boxes()[0];
        EXPECT_EQ(message.text, kUnavailable);
        EXPECT_EQ(message.title, "Kestrix");
        EXPECT_EQ(message.icon, MsgIcon::None);
        EXPECT_EQ(message.buttons, MsgButtons::Ok);
    } else {
        EXPECT_TRUE(prompter.boxes().isEmpty());
    }
    EXPECT_TRUE(box().isVisible()) << "the box stays open";
    // Every registry key the button opened has been closed again.
    EXPECT_EQ(registry.openKeys(), 0);
}

// The value the cases use where a key is not stored; its first field is false, unlike the stored
// ones.
const test::StoredValue kMissingKey{false, REG_SZ, {}};

// The first key wins whenever it holds text, and the folder key is used only when the first is
// missing. A number in the first key is expected to be started as the text "&h00000001". When the
// first key's program cannot start, the folder is not tried and the message follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, SysInfo,
    ::testing::Values(
        SysInfoCase{"FirstKeyWinsWithoutLookingAtTheSecond",
                    {true, REG_SZ, "/usr/bin/hardinfo"},
                    {true, REG_SZ, "FOLDER"},
                    true,
                    true,
                    "/usr/bin/hardinfo"},
        SysInfoCase{"OnlyTheSecondKeyFindsTheToolInItsFolder",
                    kMissingKey,
                    {true, REG_SZ, "FOLDER"},
                    true,
                    true,
                    "FOLDER/msinfo32.exe"},
        SysInfoCase{
            "SecondKeyWithoutTheToolInItsFolder", kMissingKey, {true, REG_SZ, "FOLDER"}, false, true, ""},
        SysInfoCase{"Neither", kMissingKey, kMissingKey, false, true, ""},
        SysInfoCase{"FirstKeyHoldsNoValue", {true, REG_SZ, {}}, kMissingKey, false, true, ""},
        SysInfoCase{"FirstKeysToolCannotStartSoTheSecondIsNotTried",
                    {true, REG_SZ, "/usr/bin/hardinfo"},
                    {true, REG_SZ, "FOLDER"},
                    true,
                    false,
                    "/usr/bin/hardinfo"},
        SysInfoCase{"FirstKeyHoldsANumber",
                    {true, REG_DWORD, QByteArray("\x01\0\0\0", 4)},
                    {true, REG_SZ, "FOLDER"},
                    true,
                    true,
                    "&h00000001"}),
    [](const auto &info) { return std::string(info.param.label); });

// With a font wider than the layout was drawn for, no text is cut off,
// nothing covers anything else, and everything lies inside the box.
class AboutLayout : public AboutBox, public ::testing::WithParamInterface<double>
{
};

// Scales the application font only while the box is built, by 1.0 or 1.6, so its layout is made
// for the wider text.
TEST_P(AboutLayout, FitsItsTexts)
{
    Twips::standard();
    const QFont before = QApplication::font();
    QFont wider = before;
    wider.setPointSizeF(before.pointSizeF() * GetParam());
    QApplication::setFont(wider);
    frmAbout &about = box();
    QApplication::setFont(before);

    QList<QWidget *> controls;
    // Direct children, leaving out frames that are not labels; a QLabel is a QFrame, so labels are
    // kept.
    for (QWidget *w : about.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QFrame *>(w) || qobject_cast<QLabel *>(w))
            controls.append(w);
    ASSERT_EQ(controls.size(), 11);
    for (QWidget *w : controls) {
        const std::string name = w->objectName().toStdString();
        EXPECT_TRUE(about.rect().contains(w->geometry())) << name;
        const auto *label = qobject_cast<QLabel *>(w);
        // A wrapping label must be tall enough for its text at its width; any other control must
        // be as wide as its size hint.
        if (label && label->wordWrap())
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
        else
            EXPECT_GE(w->width(), w->sizeHint().width()) << name;
        for (QWidget *other : controls)
            EXPECT_TRUE(other == w || !other->geometry().intersects(w->geometry()))
                << name << " covers " << other->objectName().toStdString();
    }
    // The Line1 frames, left out above, are checked only for lying inside the box.
    for (QFrame *line : about.Line1)
        EXPECT_TRUE(about.rect().contains(line->geometry())) << line->objectName().toStdString();
    // Equal minimum and maximum sizes: the box cannot be resized.
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
}

INSTANTIATE_TEST_SUITE_P(FontScales, AboutLayout, ::testing::Values(1.0, 1.6));

} // namespace
} // namespace kestrix
