#include "app/MainWindowFixture.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace kestrix {
namespace {

class Tray : public test::MainWindowFixture
{
protected:
    void showWindow()
    {
        start();
        // Asserted so that a window that never became active stops the test before it is
        // minimised.
        ASSERT_TRUE(showActive());
    }

    void minimise()
    {
        // The minimised flag is ORed into the current state so that any other state bits are kept.
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
        // The state change reaches the window as an event; running the events lets it hide and ask
        // for the icon before the checks.
        QCoreApplication::processEvents();
    }
};

TEST_F(Tray, MinimiseHidesTheWindowAndAddsTheIcon)
{
    showWindow();
    EXPECT_FALSE(tray.shown);
    minimise();
    EXPECT_TRUE(window->isHidden());
    EXPECT_TRUE(tray.shown);
    EXPECT_EQ(tray.tip, "Ready to go...");
    // Equal cacheKey values mean the tray was given the window's own icon data, not just a picture
    // that looks alike.
    EXPECT_EQ(tray.icon.cacheKey(), window->windowIcon().cacheKey());
}

TEST_F(Tray, LeftClicksBringTheWindowBack)
{
    // Each click kind gets a fresh window: the one from the previous pass is reset at the end, so
    // showWindow starts the program again.
    for (const auto click : {TrayIcon::Click::Left, TrayIcon::Click::LeftDouble}) {
        showWindow();
        minimise();
        ASSERT_TRUE(window->isHidden());
        emit tray.clicked(click);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isMinimized());
        EXPECT_TRUE(tray.shown) << "restoring never removes the icon";
        window.reset();
    }
}

// The tray draws the menu itself (a StatusNotifierItem host from what the
// icon exports, an XEmbed tray through Qt): the icon carries it.
TEST_F(Tray, TheIconCarriesTheMenuWhichACommandLeavesEnabled)
{
    showWindow();
    ASSERT_EQ(tray.menu, ui().mnuPopup);
    EXPECT_EQ(ui().mnuPopup->defaultAction(), ui().mnuOpen);
    // Save and Report are disabled in the menu too, as on the window at start.
    EXPECT_FALSE(ui().mnuSave->isEnabled());
    EXPECT_FALSE(ui().mnuReport->isEnabled());

    // A command disables the window and its own items, not the menu.
    window->setEnabled(false);
    EXPECT_TRUE(ui().mnuPopup->isEnabled());
    window->setEnabled(true);

    minimise();
    // A right click makes the window do nothing itself, since the tray has already opened the
    // menu.
    emit tray.clicked(TrayIcon::Click::Right);
    EXPECT_FALSE(ui().mnuPopup->isVisible()) << "opened by the tray, never a second time by the window";
    ui().mnuOpen->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());

    window.reset();
    // Destroying the window destroys mnuPopup, and the tray's menu pointer must follow it to null.
    EXPECT_EQ(tray.menu, nullptr) << "the icon does not outlive its menu";
}

TEST_F(Tray, MenuExitRunsTheExitPath)
{
    showWindow();
    minimise();
    ui().mnuExit->trigger();
    EXPECT_EQ(quit->count(), 1);
    EXPECT_FALSE(tray.shown) << "quitting removes the icon";
}

TEST_F(Tray, SecondMinimiseKeepsThePictureAndTipOfTheLastCommand)
{
    showWindow();
    minimise();
    window->setTrayTip("Done!");
    window->SetTrayIcon(window->trayPicture(CommandHost::TrayPicture::Found));
    emit tray.clicked(TrayIcon::Click::Left);
    minimise();
    // shows stays at 1: the icon from the first minimise is still there, so the second adds
    // nothing and the tip and picture set in between remain.
    EXPECT_EQ(tray.shows, 1);
    EXPECT_EQ(tray.tip, "Done!");
    EXPECT_EQ(tray.icon.cacheKey(), window->trayPicture(CommandHost::TrayPicture::Found).cacheKey());
}

TEST_F(Tray, TrayIconChangesOnlyOnceItExists)
{
    showWindow();
    window->setTrayTip("Done!");
    window->SetTrayIcon(window->trayPicture(CommandHost::TrayPicture::Found));
    // Before the first minimise there is no icon, so the tip and picture are not passed to the
    // tray yet.
    EXPECT_TRUE(tray.tip.isEmpty());
    EXPECT_FALSE(tray.shown);
}

TEST_F(Tray, TipIsCutAt63Characters)
{
    showWindow();
    minimise();
    // Worked through: the 22-character prefix plus 80 characters plus the three dots make 105; the
    // tray gets the first 63, that is the prefix and 41 of the name, with the dots cut off.
    const QString name = QString(80, u'x');
    window->setTrayTip("Finding Ip address of " + name + "...");
    window->SetTrayIcon(window->trayPicture(CommandHost::TrayPicture::Working));
    EXPECT_EQ(tray.tip.size(), 63);
    EXPECT_EQ(tray.tip, ("Finding Ip address of " + name).left(63));
}

TEST_F(Tray, WithoutATrayTheWindowStaysInTheTaskBar)
{
    // Cleared before showWindow starts the program, so the window sees no tray from the outset.
    tray.available = false;
    showWindow();
    minimise();
    EXPECT_FALSE(window->isHidden());
    EXPECT_TRUE(window->isMinimized());
    EXPECT_FALSE(tray.shown);
}

} // namespace
} // namespace kestrix
