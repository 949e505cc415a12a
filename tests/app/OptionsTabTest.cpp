/*
 * Tests the options tab of the main window: how start-up reads the settings file, how Apply writes
 * only the keys of boxes clicked since the last Apply, how launchers are made and removed in the
 * desktop and autostart folders, and how exit writes bookmark locations. The OptionsTab fixture
 * adds to MainWindowFixture a home directory of its own, pointed to by HOME and XDG_CONFIG_HOME,
 * with a Desktop folder, and a registry Startup value naming an autostart folder under that home.
 * Each test arranges files, permissions or environment first, then calls start() or
 * startWithSettings(), clicks controls, and checks the settings file, the files on disk, the
 * prompter's boxes and the window flags.
 */
#include "app/MainWindowFixture.h"
#include "base/platform/FileLookup.h"
#include "base/platform/Registry.h"
#include "support/ScopedEnv.h"
#include "support/Unprivileged.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

namespace kestrix {
namespace {

using test::desktopFileProblems;
using test::inodeOf;
using test::modeOf;
using test::readFile;
using test::writeFile;

// The main window with a home, a desktop and an autostart folder of its own.
class OptionsTab : public test::MainWindowFixture
{
protected:
    // The base SetUp must run first, since it makes the temporary directories and sets windir and
    // the working directory that the settings file and hosts file rely on.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(home.isValid());
        // Launchers and the user-dirs lookup then resolve inside the temporary home, never in the
        // real one.
        env.set("HOME", home.path().toLocal8Bit());
        env.set("XDG_CONFIG_HOME", home.filePath(".config").toLocal8Bit());
        // With no desktop named, no trust step is taken: BoxClickedTwiceStillActs expects no shell
        // start, while LaunchersAppearAndDisappearWithTheirBoxes sets a desktop and expects one.
        env.unset("XDG_CURRENT_DESKTOP");
        ASSERT_TRUE(QDir(home.path()).mkdir("Desktop"));
        // The autostart folder is only named here, not made, so the launcher test finding a file
        // in it shows that Apply makes the folder.
        registry.setString(RegRoot::CurrentUser, QString::fromUtf16(kShellFoldersKey), "Startup",
                           autostartDir());
    }

    void startWithSettings(const QByteArray &settings)
    {
        // The file must be in place before start(), because start-up reads it once.
        writeFile(programDir.filePath("Kestrix.ini"), settings);
        start();
    }

    QByteArray settings() const
    {
        // The window may write the file under another case (the exit test expects "kestrix.ini"
        // when none existed), so it is looked up without regard to case.
        return readFile(findFileNoCase(window->programDir(), QStringLiteral("Kestrix.ini")));
    }
    QString desktopLauncher() const { return home.filePath("Desktop/Kestrix.desktop"); }
    QString autostartDir() const { return home.filePath(".config/autostart"); }
    QString autostartLauncher() const { return autostartDir() + "/Kestrix.desktop"; }

    QList<QCheckBox *> boxes() const
    {
        // The order matches ReadCase::checked: top, background, shortcut, startup.
        return {ui().chkTop, ui().chkBackground, ui().chkShortcut, ui().chkStartup};
    }
    // Names the boxes whose Tag property is "changed": those clicked since the last Apply, and the
    // only ones Apply acts on.
    QStringList marked() const
    {
        QStringList names;
        for (QCheckBox *box : boxes()) {
            if (box->property("Tag").toString() == "changed")
                names.append(box->objectName());
        }
        return names;
    }

    QTemporaryDir home;

private:
    test::ScopedEnv env;
};

// One settings file, with the box states and explorer text that start-up should give for it.
struct ReadCase
{
    const char *name;
    const char *file;
    std::array<bool, 4> checked; // top, background, shortcut, startup
    const char *explorer;
};

// Keys match only when written exactly, with no blanks and in the same case, and only the value
// "y" counts. Sections are not looked at, so AlwaysOnTop under [Bookmarks] still checks the top
// box, while "AlwaysOnTop = y" checks nothing.
TEST_F(OptionsTab, StartUpReadsOnlyExactKeysWithTheValueY)
{
    const ReadCase cases[] = {
        {"under its section", "[Options]\r\nAlwaysOnTop=y\r\n", {true, false, false, false}, ""},
        {"sections are not looked at", "[Bookmarks]\r\nAlwaysOnTop=y\r\n", {true, false, false, false}, ""},
        {"capital Y", "[Options]\r\nAlwaysOnTop=Y\r\n", {false, false, false, false}, ""},
        {"blanks round =", "[Options]\r\nAlwaysOnTop = y\r\n", {false, false, false, false}, ""},
        {"key in other case",
         "[Options]\r\nalwaysontop=y\r\nBackgroundMode=yes\r\n",
         {false, false, false, false},
         ""},
        {"every key",
         "[Options]\nAlwaysOnTop=y\nBackgroundMode=y\nShortcut=y\nStartup=y\n[Bookmarks]\n"
         "Explorer=/home/ann/Favorites\nNetscape=/home/ann/bookmarks.html\n",
         {true, true, true, true},
         "/home/ann/Favorites"},
        {"unknown keys and lines without =",
         "AlwaysOnTop\ny\nTop=y\n[Bookmarks]\nExplorer\nColour=red\n",
         {false, false, false, false},
         ""},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a new window; start() replaces the unique_ptr, which destroys the
        // previous one.
        startWithSettings(c.file);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(boxes()[i]->isChecked(), c.checked[i]) << boxes()[i]->objectName().toStdString();
        EXPECT_EQ(ui().txtExplorer->text(), c.explorer);
        // At start-up the stay-on-top flag follows the box as read.
        EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.checked[0]);
        // Start-up marks no box, leaves Apply disabled and shows no box.
        EXPECT_FALSE(ui().cmdApply->isEnabled());
        EXPECT_TRUE(marked().isEmpty());
        EXPECT_TRUE(prompter.boxes().isEmpty());
    }
}

TEST_F(OptionsTab, MissingSettingsFileStartsWithEveryOptionOff)
{
    start();
    for (QCheckBox *box : boxes())
        EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(ui().txtExplorer->text().isEmpty());
    EXPECT_FALSE(ui().cmdApply->isEnabled());
    EXPECT_TRUE(prompter.boxes().isEmpty());
    // Merely starting makes no settings file.
    EXPECT_FALSE(QFile::exists(programDir.filePath("kestrix.ini")));
}

TEST_F(OptionsTab, UnreadableSettingsFileIsReportedAndDefaultsUsed)
{
    writeFile(programDir.filePath("Kestrix.ini"), "[Options]\nAlwaysOnTop=y\n");
    // Mode zero makes only the settings file unreadable; the directories are opened below so that
    // start-up gets as far as reading it.
    ASSERT_TRUE(QFile::setPermissions(programDir.filePath("Kestrix.ini"), {}));
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadOther | QFileDevice::ExeOther;
    // The user can see both directories, and the hosts file, but not the settings.
    ASSERT_TRUE(QFile::setPermissions(programDir.path(), open));
    ASSERT_TRUE(QFile::setPermissions(systemDir.path(), open));
    {
        test::Unprivileged asUser;
        // start() runs inside asUser's scope, where the file modes above are meant to take effect.
        start();
    }
    EXPECT_FALSE(ui().chkTop->isChecked());
    // A single error box names the file and carries the system's error text, and the defaults are
    // used.
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_EQ(prompter.boxes()[0].title, "Error message");
    EXPECT_TRUE(prompter.boxes()[0].text.contains("Kestrix.ini")) << prompter.boxes()[0].text.toStdString();
    EXPECT_TRUE(prompter.boxes()[0].text.contains("Permission denied"))
        << prompter.boxes()[0].text.toStdString();
}

// Only chkTop is clicked, yet BackgroundMode is written as well. Shortcut=y stays as read and no
// launcher is made, because that box is not marked.
TEST_F(OptionsTab, ApplyActsOnMarkedBoxesOnlyAndAlwaysWritesBackgroundMode)
{
    // The file says a desktop launcher was wanted; it is not there, and
    // Apply must not make it while its box is not clicked.
    startWithSettings("; mine\n[Options]\nShortcut=y\n");
    ASSERT_TRUE(showActive());
    // In Qt, setting window flags hides a widget, so Apply must show it again at the same place;
    // the position is kept for that check.
    const QPoint where = window->pos();
    ui().chkTop->click();
    EXPECT_TRUE(ui().cmdApply->isEnabled());
    EXPECT_EQ(marked(), QStringList{"chkTop"});
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "not before Apply";

    ui().cmdApply->click();
    // Keys not yet in the file are appended after the existing ones in its section, and the
    // comment line stays.
    EXPECT_EQ(settings(), "; mine\n[Options]\nShortcut=y\nAlwaysOnTop=y\nBackgroundMode=n\n");
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), where);
    EXPECT_TRUE(marked().isEmpty());
    // Apply stays enabled after it has run; only the marks are cleared.
    EXPECT_TRUE(ui().cmdApply->isEnabled());
    EXPECT_FALSE(QFile::exists(desktopLauncher()));

    ui().chkTop->click();
    ui().chkBackground->click();
    ui().cmdApply->click();
    // Second round: both boxes are clicked, so AlwaysOnTop becomes n and BackgroundMode y, each
    // replaced on its own line.
    EXPECT_EQ(settings(), "; mine\n[Options]\nShortcut=y\nAlwaysOnTop=n\nBackgroundMode=y\n");
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(prompter.boxes().isEmpty());
}

TEST_F(OptionsTab, LaunchersAppearAndDisappearWithTheirBoxes)
{
    // A program directory whose path a shell or a launcher could misread.
    const QString odd = programDir.filePath("my $HOME dir");
    ASSERT_TRUE(QDir().mkpath(odd));
    ASSERT_TRUE(QDir::setCurrent(odd));
    // A desktop is named here, so the desktop launcher gets the trust mark checked below.
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    start();
    ui().chkShortcut->click();
    ui().chkStartup->click();
    ui().cmdApply->click();

    for (const QString &launcher : {desktopLauncher(), autostartLauncher()}) {
        SCOPED_TRACE(launcher.toStdString());
        ASSERT_TRUE(QFile::exists(launcher));
        // Both launchers must be executable, mode 0755.
        EXPECT_EQ(modeOf(launcher), 0755u);
        EXPECT_EQ(desktopFileProblems(launcher), "");
        const QByteArray text = readFile(launcher);
        EXPECT_TRUE(text.contains("\nPath=" + odd.toUtf8() + '\n')) << text.toStdString();
        EXPECT_TRUE(text.contains("\nExec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n"))
            << text.toStdString();
    }
    // From an empty file the keys are written as BackgroundMode, then Shortcut, then Startup.
    EXPECT_EQ(settings(), "[Options]\nBackgroundMode=n\nShortcut=y\nStartup=y\n");
    // Only the desktop launcher needs the desktop's trust.
    ASSERT_EQ(shell.started().size(), 1);
    EXPECT_EQ(shell.started()[0].program, "gio");
    EXPECT_EQ(shell.started()[0].arguments,
              (QStringList{"set", desktopLauncher(), "metadata::trusted", "true"}));

    // An unrelated file in the desktop folder must survive the removal of the launcher.
    writeFile(home.filePath("Desktop/notes.txt"), "mine\n");
    ui().chkShortcut->click();
    ui().chkStartup->click();
    ui().cmdApply->click();
    EXPECT_FALSE(QFile::exists(desktopLauncher()));
    EXPECT_FALSE(QFile::exists(autostartLauncher()));
    EXPECT_TRUE(QFile::exists(home.filePath("Desktop/notes.txt")));
    EXPECT_EQ(settings(), "[Options]\nBackgroundMode=n\nShortcut=n\nStartup=n\n");
    EXPECT_TRUE(prompter.boxes().isEmpty()) << "a launcher that is not there is no error";
}

// The desktop is the folder the user's XDG settings name; without one,
// no folder is made and the user is told.
TEST_F(OptionsTab, TheDesktopLauncherGoesToTheUsersOwnDesktopFolder)
{
    // The user-dirs file names Escritorio as the desktop; Desktop is removed so that any fallback
    // to it would show.
    ASSERT_TRUE(QDir(home.path()).rmdir("Desktop"));
    ASSERT_TRUE(QDir(home.path()).mkpath(".config"));
    writeFile(home.filePath(".config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n");
    ASSERT_TRUE(QDir(home.path()).mkdir("Escritorio"));
    start();
    ui().chkShortcut->click();
    ui().cmdApply->click();
    EXPECT_TRUE(QFile::exists(home.filePath("Escritorio/Kestrix.desktop")));
    // No Desktop folder is made as a fallback.
    EXPECT_FALSE(QFileInfo::exists(home.filePath("Desktop")));
    EXPECT_TRUE(prompter.boxes().isEmpty());

    ui().chkShortcut->click();
    ui().cmdApply->click();
    EXPECT_FALSE(QFile::exists(home.filePath("Escritorio/Kestrix.desktop")));
    // With the named folder gone, the third Apply must report the missing folder and must not make
    // it.
    ASSERT_TRUE(QDir(home.path()).rmdir("Escritorio"));
    ui().chkShortcut->click();
    ui().cmdApply->click();
    EXPECT_FALSE(QFileInfo::exists(home.filePath("Escritorio")));
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_EQ(prompter.boxes()[0].title, "Error message");
    EXPECT_EQ(prompter.boxes()[0].text, QStringLiteral("There is no desktop folder %1: no shortcut was made.")
                                            .arg(home.filePath("Escritorio")));
}

// Two clicks bring the box back to checked, but it stays marked, so Apply still makes the launcher
// that the file says is wanted and that is missing.
TEST_F(OptionsTab, BoxClickedTwiceStillActs)
{
    startWithSettings("[Options]\nShortcut=y\n");
    ASSERT_FALSE(QFile::exists(desktopLauncher()));
    ui().chkShortcut->click();
    ui().chkShortcut->click();
    EXPECT_TRUE(ui().chkShortcut->isChecked());
    EXPECT_TRUE(ui().cmdApply->isEnabled());
    ui().cmdApply->click();
    EXPECT_TRUE(QFile::exists(desktopLauncher()));
    // Without a desktop named, no trust call is made.
    EXPECT_TRUE(shell.started().isEmpty()) << "this desktop asks for no trust mark";
}

TEST_F(OptionsTab, WithoutAStartupFolderOnlyTheKeyIsWritten)
{
    // An empty Startup folder; the launcher left in the program directory, which is the working
    // directory, shows that the empty path is not taken as that directory.
    registry.setString(RegRoot::CurrentUser, QString::fromUtf16(kShellFoldersKey), "Startup", "");
    writeFile(programDir.filePath("Kestrix.desktop"), "mine\n");
    start();
    for (int round = 0; round < 2; ++round) {
        ui().chkStartup->click();
        ui().cmdApply->click();
    }
    // After two rounds only the key has changed, ending as Startup=n.
    EXPECT_EQ(settings(), "[Options]\nBackgroundMode=n\nStartup=n\n");
    EXPECT_EQ(readFile(programDir.filePath("Kestrix.desktop")), "mine\n");
    EXPECT_FALSE(QFile::exists(autostartLauncher()));
}

TEST_F(OptionsTab, SettingsThatCannotBeWrittenAreReported)
{
    writeFile(programDir.filePath("Kestrix.ini"), "[Options]\n");
    // The program directory is made read-only, so the settings file cannot be written there.
    ASSERT_TRUE(QFile::setPermissions(programDir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                             QFileDevice::ReadOther | QFileDevice::ExeOther));
    start();
    ui().chkTop->click();
    {
        test::Unprivileged asUser;
        ui().cmdApply->click();
    }
    // Write access is given back so that the temporary directory can be removed afterwards.
    QFile::setPermissions(programDir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // One error box for the command, naming the file; the file keeps its content, yet the window
    // still stays on top.
    ASSERT_EQ(prompter.boxes().size(), 1) << "one report for the whole command";
    EXPECT_EQ(prompter.boxes()[0].title, "Error message");
    EXPECT_TRUE(prompter.boxes()[0].text.contains("Kestrix.ini")) << prompter.boxes()[0].text.toStdString();
    EXPECT_EQ(settings(), "[Options]\n");
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        << "the option itself is carried out";
}

TEST_F(OptionsTab, ExitWritesOnlyTheBookmarkLocationsThatChanged)
{
    const QByteArray before =
        "[Bookmarks]\r\nExplorer=/home/ann/Favorites\r\nNetscape=/home/ann/old.html\r\n";
    startWithSettings(before);
    // The inode is compared so that a replacement of the file by a new one would show.
    const auto inode = inodeOf(programDir.filePath("Kestrix.ini"));
    // start() makes a new quit spy, so each round's count starts again from zero.
    window->cmdExit_Click();
    ASSERT_EQ(quit->count(), 1);
    EXPECT_EQ(inodeOf(programDir.filePath("Kestrix.ini")), inode) << "nothing changed, nothing written";

    startWithSettings(before);
    // Only the Netscape line is changed; the CRLF line ends and the Explorer line stay.
    ui().txtNetscape->setText("/home/ann/bookmarks.html");
    window->cmdExit_Click();
    ASSERT_EQ(quit->count(), 1);
    EXPECT_EQ(settings(),
              "[Bookmarks]\r\nExplorer=/home/ann/Favorites\r\nNetscape=/home/ann/bookmarks.html\r\n");

    // With no file, exit writes a new lower-case "kestrix.ini" with LF line ends and only the
    // changed key.
    QFile::remove(programDir.filePath("Kestrix.ini"));
    start();
    ui().txtExplorer->setText("/home/ann/Favorites");
    window->cmdExit_Click();
    EXPECT_EQ(readFile(programDir.filePath("kestrix.ini")), "[Bookmarks]\nExplorer=/home/ann/Favorites\n");
    EXPECT_TRUE(prompter.boxes().isEmpty());
}

// What the boxes cannot do on this desktop is said under them, looked at
// again each time the tab is shown: a tray can come late at log-in. (The
// offscreen platform stands for X11, which keeps windows above on request.)
TEST_F(OptionsTab, SaysWhenThereIsNoTrayForBackgroundModeAndKeepsTheChoice)
{
    startWithSettings("[Options]\nBackgroundMode=y\n");
    auto *limits = window->findChild<QLabel *>("lblBackgroundLimit");
    ASSERT_NE(limits, nullptr);
    ASSERT_TRUE(showActive());
    // The label is checked again when the tab is shown, so each check switches away to tab 0 and
    // back to tab 2.
    ui().SSTab1->setCurrentIndex(2);
    EXPECT_FALSE(limits->isVisible()) << "a tray, and X11: nothing to say";

    // Without a tray the label is shown, but the box stays checked and enabled: the choice is
    // kept.
    tray.available = false;
    ui().SSTab1->setCurrentIndex(0);
    ui().SSTab1->setCurrentIndex(2);
    EXPECT_TRUE(limits->isVisible());
    EXPECT_EQ(limits->text(), "No tray here: the window goes to the task bar.");
    EXPECT_TRUE(ui().chkBackground->isChecked());
    EXPECT_TRUE(ui().chkBackground->isEnabled());

    tray.available = true;
    ui().SSTab1->setCurrentIndex(0);
    ui().SSTab1->setCurrentIndex(2);
    EXPECT_FALSE(limits->isVisible());
}

} // namespace
} // namespace kestrix
