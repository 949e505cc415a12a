/*
 * Tests the helpers that make and remove a desktop-entry launcher. They cover quoting the program
 * path for the Exec key, escaping string values, whether a desktop wants the launcher marked
 * trusted and the gio call that marks it, and fCreateShellLink and deleteShellLink on real files.
 * One test hands the launcher to gio launch, so a real desktop-entry reader checks the quoting
 * rather than a string comparison alone.
 */
#include "base/platform/Launcher.h"

#include "support/RecordingShell.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace kestrix {
namespace {

using test::desktopFileProblems;
using test::modeOf;
using test::readFile;
using test::writeFile;

TEST(LauncherQuoting, ExecArgumentsAreQuotedAndEscaped)
{
    // Expected strings are as written in the file: the value is double-quoted, and $, double
    // quote, backquote and backslash get a backslash that string escaping then doubles. A % is
    // doubled, and a newline becomes the two characters \n.
    const std::pair<const char *, const char *> cases[] = {
        {"/usr/bin/kestrix", R"("/usr/bin/kestrix")"},
        {"/opt/my tools/kestrix", R"("/opt/my tools/kestrix")"},
        {"/opt/$HOME/kestrix", R"("/opt/\\$HOME/kestrix")"},
        {"/opt/say \"hi\"/`x`", R"("/opt/say \\"hi\\"/\\`x\\`")"},
        {"/opt/back\\slash", R"("/opt/back\\\\slash")"},
        {"/opt/100%/kestrix", R"("/opt/100%%/kestrix")"},
        {"/opt/new\nline", R"("/opt/new\nline")"},
    };
    for (const auto &[argument, expected] : cases)
        EXPECT_EQ(quoteExecArgument(QString::fromUtf8(argument)), QString::fromUtf8(expected)) << argument;
}

TEST(LauncherQuoting, StringValuesKeepLeadingBlanksAndBackslashes)
{
    // A leading space becomes \s so it survives, backslash and tab are escaped, and an inner space
    // is left as is.
    EXPECT_EQ(escapeDesktopString(QStringLiteral(" a\\b\tc")), QStringLiteral("\\sa\\\\b\\tc"));
    EXPECT_EQ(escapeDesktopString(QStringLiteral("/home/ann/my dir")), QStringLiteral("/home/ann/my dir"));
}

TEST(LauncherTrust, OnlyDesktopsThatAskForItGetTheMark)
{
    EXPECT_TRUE(desktopAsksForTrust(QStringLiteral("GNOME")));
    // A colon-separated list counts when one of its entries asks, here the second.
    EXPECT_TRUE(desktopAsksForTrust(QStringLiteral("ubuntu:GNOME")));
    EXPECT_TRUE(desktopAsksForTrust(QStringLiteral("X-Cinnamon")));
    EXPECT_FALSE(desktopAsksForTrust(QStringLiteral("KDE")));
    EXPECT_FALSE(desktopAsksForTrust(QStringLiteral("XFCE")));
    EXPECT_FALSE(desktopAsksForTrust(QString()));

    test::RecordingShell shell;
    // markTrusted starts exactly one program through the shell: gio set with the metadata::trusted
    // attribute set to true.
    markTrusted(shell, QStringLiteral("/home/ann/Desktop/Kestrix.desktop"));
    ASSERT_EQ(shell.started().size(), 1);
    EXPECT_EQ(shell.started()[0].program, "gio");
    EXPECT_EQ(shell.started()[0].arguments,
              (QStringList{"set", "/home/ann/Desktop/Kestrix.desktop", "metadata::trusted", "true"}));
}

class LauncherFiles : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(LauncherFiles, LauncherIsAValidExecutableDesktopEntry)
{
    const QString folder = path(QStringLiteral("new/autostart"));
    // A program path with $, quotes, a backquote and a backslash exercises every Exec escape; the
    // folder does not exist yet, so fCreateShellLink must create it.
    const QString program = path(QStringLiteral("my $HOME \"dir\" `x` \\y/kestrix"));
    ASSERT_TRUE(
        fCreateShellLink(folder, QStringLiteral("Kestrix"), program, path(QStringLiteral("work dir"))));
    const QString launcher = folder + QStringLiteral("/Kestrix.desktop");
    EXPECT_EQ(modeOf(launcher), 0755u);
    // An empty string from desktopFileProblems is the pass condition for the written file.
    EXPECT_EQ(desktopFileProblems(launcher), "");
    const QByteArray text = readFile(launcher);
    EXPECT_TRUE(text.contains("\nType=Application\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nName=Kestrix\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(("\nPath=" + path(QStringLiteral("work dir"))).toUtf8() + '\n'))
        << text.toStdString();

    // Made again over a launcher that lost its mode, it is executable again.
    ASSERT_TRUE(QFile::setPermissions(launcher, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // Recreating over a launcher left at mode 0600 must give 0755 again, not keep the old mode.
    ASSERT_TRUE(fCreateShellLink(folder, QStringLiteral("Kestrix"), program, m_dir.path()));
    EXPECT_EQ(modeOf(launcher), 0755u);
}

// A real reader of desktop entries (GLib's, through gio) starts the program
// the launcher names, in its directory, however odd the path.
TEST_F(LauncherFiles, LauncherStartsTheProgramInItsDirectory)
{
    const QString dir = path(QStringLiteral("my $HOME \"dir\" `x` \\y"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString program = dir + QStringLiteral("/kestrix");
    const QString record = path(QStringLiteral("started"));
    // The script records its working directory and argument count under a temporary name and then
    // renames it, so the wait below never reads a half-written record.
    writeFile(program,
              "#!/bin/sh\npwd > \"$KESTRIX_RECORD.tmp\"\nprintf '%s\\n' \"$#\" >> \"$KESTRIX_RECORD.tmp\"\n"
              "mv \"$KESTRIX_RECORD.tmp\" \"$KESTRIX_RECORD\"\n");
    ASSERT_TRUE(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner));
    ASSERT_TRUE(fCreateShellLink(m_dir.path(), QStringLiteral("Kestrix"), program, dir));

    QProcess gio;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTRIX_RECORD"), record);
    gio.setProcessEnvironment(env);
    gio.setProcessChannelMode(QProcess::MergedChannels);
    gio.start(QStringLiteral("gio"), {QStringLiteral("launch"), path(QStringLiteral("Kestrix.desktop"))});
    ASSERT_TRUE(gio.waitForFinished(30000)) << gio.errorString().toStdString();
    ASSERT_EQ(gio.exitCode(), 0) << gio.readAll().toStdString();
    // gio launch may return before the program has run, so the test polls for the record for up to
    // ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 10000));
    // The program must have run in the launcher's Path directory with no arguments.
    EXPECT_EQ(readFile(record), (dir + QStringLiteral("\n0\n")).toUtf8());
}

TEST_F(LauncherFiles, DeletingRemovesExactlyTheLauncher)
{
    writeFile(path(QStringLiteral("Kestrix.desktop")), "[Desktop Entry]\n");
    writeFile(path(QStringLiteral("kestrix.desktop")), "someone else's\n");
    writeFile(path(QStringLiteral("Kestrix.lnk")), "");
    // Only the exact-case .desktop file is removed; a differently cased one and a .lnk of the same
    // name stay.
    EXPECT_TRUE(deleteShellLink(m_dir.path(), QStringLiteral("Kestrix")));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Kestrix.desktop"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("kestrix.desktop"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Kestrix.lnk"))));
    EXPECT_TRUE(deleteShellLink(m_dir.path(), QStringLiteral("Kestrix"))) << "a missing launcher is no error";
}

} // namespace
} // namespace kestrix
