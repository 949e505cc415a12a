// Kestrix as a person meets it: the real program on a real X display with a
// window manager and a system tray, driven only from outside with xdotool.
// What it did is read from the files it writes and from its windows.

#include "e2e/Desktop.h"
#include "support/BrowserStoreFixtures.h"
#include "support/DnsServer.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <optional>
#include <signal.h>

namespace kestrix::test {
namespace {

using WindowTest = std::function<bool(const XWindow &)>;

const WindowTest mainWindow = [](const XWindow &w) { return w.isNormal() && w.title == u"Kestrix"; };
const WindowTest trayIcon = [](const XWindow &w) { return w.isTrayIcon() && w.viewable; };

WindowTest shown(const WindowTest &test)
{
    return [test](const XWindow &w) { return w.viewable && test(w); };
}

WindowTest dialog(const QString &caption)
{
    return [caption](const XWindow &w) { return w.viewable && w.isDialog(caption); };
}

// A process that is gone, or a zombie its parent has not collected.
bool hasEnded(qint64 pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.isNull() || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
}

// One run of Kestrix on the desktop, ended at the latest when the test ends.
class ProgramRun
{
public:
    ProgramRun(const Desktop &desktop, const QProcessEnvironment &env, const QString &workingDir)
        : m_desktop(desktop)
    {
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(workingDir);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_clock.start();
        m_process.start(QStringLiteral(KESTRIX_PROGRAM), {});
        m_process.waitForStarted(5000);
    }

    ~ProgramRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    qint64 pid() const { return m_process.processId(); }
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    // Polled, as the test waits without an event loop to learn of the exit.
    bool isRunning() { return m_process.state() == QProcess::Running && !m_process.waitForFinished(0); }

    std::optional<XWindow> window(const WindowTest &test) const
    {
        for (const XWindow &w : m_desktop.windowsOf(pid())) {
            if (test(w))
                return w;
        }
        return std::nullopt;
    }

    // The id of the first window that passes, waited for; empty when none came.
    QString waitForWindow(const WindowTest &test, int timeoutMs = 20000) const
    {
        QString id;
        waitFor(
            [&] {
                const std::optional<XWindow> w = window(test);
                if (w)
                    id = w->id;
                return w.has_value();
            },
            timeoutMs);
        return id;
    }

    bool waitForNoWindow(const WindowTest &test) const
    {
        return waitFor([&] { return !window(test); });
    }

    // True when the program ended by itself with exit code `code`.
    bool waitForEnd(int code = 0, int timeoutMs = 30000)
    {
        return m_process.waitForFinished(timeoutMs) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == code;
    }

private:
    const Desktop &m_desktop;
    QProcess m_process;
    QElapsedTimer m_clock;
};

class Journey : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_desktop = new Desktop; }
    static void TearDownTestSuite()
    {
        delete s_desktop;
        s_desktop = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_desktop->isReady()) << s_desktop->error().toStdString();
        ASSERT_TRUE(m_root.isValid());
        for (const char *dir : {"program", "system", "home", "runtime"})
            ASSERT_TRUE(QDir(m_root.path()).mkdir(QLatin1String(dir)));
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A program directory as installed, and a stock Debian hosts file.
        const QDir demo(QStringLiteral(KESTRIX_DEMO_DIR));
        for (const char *name : {"Kestrix.ini", "hosts", "kestrix.hlp"})
            ASSERT_TRUE(QFile::copy(demo.filePath(QLatin1String(name)), programPath(name)));
        QFile::setPermissions(programPath("Kestrix.ini"), QFile::ReadOwner | QFile::WriteOwner);
        writeFile(systemPath("hosts"), readFile(demo.filePath(QStringLiteral("system/hosts"))));
    }

    const Desktop &desktop() const { return *s_desktop; }
    QString path(const char *name) const { return m_root.filePath(QLatin1String(name)); }
    QString programPath(const char *name) const { return path("program") + u'/' + QLatin1String(name); }
    QString systemPath(const char *name) const { return path("system") + u'/' + QLatin1String(name); }

    // Sets a key of the [Options] section of the settings file.
    void setOption(const QString &key, const QString &value)
    {
        QString settings = QString::fromUtf8(readFile(programPath("Kestrix.ini")));
        settings.remove(
            QRegularExpression(u'^' + key + QStringLiteral("=.*\n"), QRegularExpression::MultilineOption));
        settings.replace(QStringLiteral("[Options]\n"), QStringLiteral("[Options]\n%1=%2\n").arg(key, value));
        writeFile(programPath("Kestrix.ini"), settings.toUtf8());
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = desktop().environment();
        env.insert(QStringLiteral("windir"), path("system"));
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // No session bus: the tray icon is the X one, embedded in icewm's tray.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
        return env;
    }

    std::unique_ptr<ProgramRun> start()
    {
        return std::make_unique<ProgramRun>(desktop(), environment(), path("program"));
    }

    void screenshot(const char *name) const
    {
        QDir().mkpath(QStringLiteral(KESTRIX_E2E_SHOTS));
        desktop().screenshot(QStringLiteral(KESTRIX_E2E_SHOTS "/%1.png").arg(QLatin1String(name)));
    }

    // Esc asks the save question once the add has finished: while a command
    // runs the window is locked and takes no keys, so press again until the
    // question is up.
    QString escapeUntilAsked(const ProgramRun &kestrix, const QString &window)
    {
        QString question;
        for (int tries = 0; tries < 10 && question.isEmpty(); ++tries) {
            desktop().keys(window, {QStringLiteral("Escape")});
            question = kestrix.waitForWindow(dialog(QStringLiteral("Confirmation request")), 2000);
        }
        return question;
    }

    // The same for a program with nothing to save, which Esc simply ends.
    bool escapeUntilEnded(ProgramRun &kestrix, const QString &window)
    {
        for (int tries = 0; tries < 10; ++tries) {
            desktop().keys(window, {QStringLiteral("Escape")});
            if (kestrix.waitForEnd(0, 2000))
                return true;
        }
        return false;
    }

    static Desktop *s_desktop;

private:
    QTemporaryDir m_root;
};

Desktop *Journey::s_desktop = nullptr;

TEST_F(Journey, TwoNamesAddedAndSavedAtExit)
{
    DnsServer dns({QStringLiteral("address=/alpha.example.org/192.0.2.10"),
                   QStringLiteral("address=/www.beta.example.org/192.0.2.20")});
    ASSERT_TRUE(dns.isRunning()) << dns.error().toStdString();
    setOption(QStringLiteral("DnsServers"), dns.serverList());
    const QByteArray old = readFile(systemPath("hosts"));

    auto kestrix = start();
    // The splash comes first; the window follows about a second later.
    EXPECT_FALSE(
        kestrix->waitForWindow([](const XWindow &w) { return w.isSplash() && w.viewable; }).isEmpty());
    const QString main = kestrix->waitForWindow(shown(mainWindow));
    ASSERT_FALSE(main.isEmpty());
    const qint64 shownAfter = kestrix->elapsedMs();
    EXPECT_GE(shownAfter, 900);
    RecordProperty("main_window_shown_after_ms", int(shownAfter));

    desktop().type(main, QStringLiteral("https://www.beta.example.org/start"));
    desktop().keys(main, {QStringLiteral("ctrl+Return")});
    desktop().type(main, QStringLiteral("alpha.example.org"));
    desktop().keys(main, {QStringLiteral("Return")});
    const QString question = escapeUntilAsked(*kestrix, main);
    ASSERT_FALSE(question.isEmpty());
    screenshot("add-and-save");
    desktop().keys(question, {QStringLiteral("alt+y")});
    ASSERT_TRUE(kestrix->waitForEnd());

    EXPECT_EQ(readFile(systemPath("hosts.bak")), old);
    // The file as it was, then Kestrix's block with the new names in the list's order.
    EXPECT_EQ(readFile(systemPath("hosts")).toStdString(), (old + "# Added by Kestrix\n"
                                                                  "192.0.2.10 alpha.example.org\n"
                                                                  "192.0.2.20 www.beta.example.org\n")
                                                               .toStdString());
}

// A hosts file as it is on a machine in use: the system's lines, the home
// network with several names and comments on a line, a container tool's
// block, a line indented by hand, a block list. Another program adds a line
// while Kestrix is open; the save at exit keeps every byte of both.
TEST_F(Journey, ASharedHostsFileKeepsItsLinesAndAnotherProgramsAddition)
{
    const QByteArray shared = "127.0.0.1\tlocalhost\n"
                              "127.0.1.1\tdemo-machine\n"
                              "\n"
                              "# The following lines are desirable for IPv6 capable hosts\n"
                              "::1     localhost ip6-localhost ip6-loopback\n"
                              "ff02::1 ip6-allnodes\n"
                              "ff02::2 ip6-allrouters\n"
                              "\n"
                              "# Home network\n"
                              "192.0.2.1 router.home.example.org router\n"
                              "192.0.2.11 www.example.org www # web server\n"
                              "192.0.2.12\tprinter.home.example.org printer\t# upstairs\n"
                              "\n"
                              "# Added by Docker Desktop\n"
                              "192.168.65.2 host.docker.internal\n"
                              "192.168.65.2 gateway.docker.internal\n"
                              "# To allow the same kube context to work on the host and the container:\n"
                              "127.0.0.1 kubernetes.docker.internal\n"
                              "# End of section\n"
                              "\n"
                              "# Build server, over the VPN\n"
                              "    10.20.0.7\tci.corp.example\n"
                              "\n"
                              "# Blocked\n"
                              "0.0.0.0 ads.example.net\n"
                              "0.0.0.0 tracker.example.net\n";
    writeFile(systemPath("hosts"), shared);
    DnsServer dns({QStringLiteral("address=/nas.example.org/192.0.2.40")});
    ASSERT_TRUE(dns.isRunning()) << dns.error().toStdString();
    setOption(QStringLiteral("DnsServers"), dns.serverList());

    auto kestrix = start();
    const QString main = kestrix->waitForWindow(shown(mainWindow));
    ASSERT_FALSE(main.isEmpty());
    const QByteArray other = "192.0.2.200 other.example.org\n";
    {
        QFile hosts(systemPath("hosts"));
        ASSERT_TRUE(hosts.open(QIODevice::Append));
        ASSERT_EQ(hosts.write(other), other.size());
    }

    desktop().type(main, QStringLiteral("nas.example.org"));
    desktop().keys(main, {QStringLiteral("Return")});
    const QString question = escapeUntilAsked(*kestrix, main);
    ASSERT_FALSE(question.isEmpty());
    screenshot("shared-hosts-file");
    desktop().keys(question, {QStringLiteral("alt+y")});
    ASSERT_TRUE(kestrix->waitForEnd());

    EXPECT_EQ(readFile(systemPath("hosts")).toStdString(),
              (shared + other + "# Added by Kestrix\n192.0.2.40 nas.example.org\n").toStdString());
    EXPECT_EQ(readFile(systemPath("hosts.bak")), shared + other);

    // The change as a reviewer reads it, from the file the user had to the
    // one Kestrix left.
    writeFile(path("hosts.before"), shared);
    QProcess diff;
    diff.start(QStringLiteral("diff"),
               {QStringLiteral("-u"), QStringLiteral("--label"), QStringLiteral("hosts (before)"),
                QStringLiteral("--label"), QStringLiteral("hosts (after)"), path("hosts.before"),
                systemPath("hosts")});
    ASSERT_TRUE(diff.waitForFinished(10000));
    EXPECT_EQ(diff.exitCode(), 1) << diff.readAllStandardError().toStdString();
    std::cout << "---- diff -u of the hosts file, before the run and after it ----\n"
              << diff.readAllStandardOutput().toStdString() << "---- end of diff ----\n";
}

// A block list's line and a server that has moved: Verify All rewrites the
// moved server, and the save at exit keeps the block line as it was, though
// the name server knows an address for that name too.
TEST_F(Journey, VerifyAllKeepsABlockLineAndRewritesTheMovedServer)
{
    const QByteArray hosts = readFile(systemPath("hosts")) +
                             "\n# Blocked\n0.0.0.0 ads.example.org\n\n10.0.0.9 moved.example.org\n";
    writeFile(systemPath("hosts"), hosts);
    DnsServer dns({QStringLiteral("address=/ads.example.org/192.0.2.66"),
                   QStringLiteral("address=/moved.example.org/192.0.2.9")});
    ASSERT_TRUE(dns.isRunning()) << dns.error().toStdString();
    setOption(QStringLiteral("DnsServers"), dns.serverList());

    auto kestrix = start();
    const QString main = kestrix->waitForWindow(shown(mainWindow));
    ASSERT_FALSE(main.isEmpty());
    desktop().keys(main, {QStringLiteral("alt+e"), QStringLiteral("alt+l")});
    const QString confirm = kestrix->waitForWindow(dialog(QStringLiteral("Confirmation request")));
    ASSERT_FALSE(confirm.isEmpty());
    desktop().keys(confirm, {QStringLiteral("alt+y")});
    ASSERT_TRUE(kestrix->waitForNoWindow(dialog(QStringLiteral("Confirmation request"))));

    const QString question = escapeUntilAsked(*kestrix, main);
    ASSERT_FALSE(question.isEmpty());
    screenshot("verify-all-overrides");
    desktop().keys(question, {QStringLiteral("alt+y")});
    ASSERT_TRUE(kestrix->waitForEnd());

    QByteArray expected = hosts;
    expected.replace("10.0.0.9 moved.example.org", "192.0.2.9 moved.example.org");
    EXPECT_EQ(readFile(systemPath("hosts")).toStdString(), expected.toStdString());
    EXPECT_EQ(readFile(systemPath("hosts.bak")), hosts);
}

TEST_F(Journey, MinimisedToTheTrayAndBackThenEndedFromTheTrayMenu)
{
    auto kestrix = start();
    const QString main = kestrix->waitForWindow(shown(mainWindow));
    ASSERT_FALSE(main.isEmpty());
    EXPECT_FALSE(kestrix->window(trayIcon)) << "no tray icon before the first minimise";

    desktop().minimise(main);
    QString icon = kestrix->waitForWindow(trayIcon);
    ASSERT_FALSE(icon.isEmpty());
    EXPECT_TRUE(kestrix->waitForNoWindow(shown(mainWindow)));
    screenshot("tray-minimised");

    desktop().click(icon, 1);
    EXPECT_EQ(kestrix->waitForWindow(shown(mainWindow)), main);
    screenshot("tray-restored");

    // The menu belongs to the minimised program only.
    desktop().minimise(main);
    ASSERT_TRUE(kestrix->waitForNoWindow(shown(mainWindow)));
    icon = kestrix->waitForWindow(trayIcon);
    // Qt learns late that a hidden window has lost the focus, and closes any
    // menu that opened meanwhile; a right click a moment after the minimise
    // can meet that. A person clicks again, and so does the test.
    QString menu;
    for (int tries = 0; tries < 5 && menu.isEmpty(); ++tries) {
        desktop().click(icon, 3);
        menu = kestrix->waitForWindow([](const XWindow &w) { return w.viewable && w.isMenu(); }, 2000);
    }
    ASSERT_FALSE(menu.isEmpty());
    screenshot("tray-menu");
    desktop().keys({}, {QStringLiteral("e")});
    EXPECT_TRUE(kestrix->waitForEnd());
}

// The first comes back from the tray, where the user would not find it.
TEST_F(Journey, ASecondStartIsRefusedAndBringsTheFirstToTheFront)
{
    auto first = start();
    const QString main = first->waitForWindow(shown(mainWindow));
    ASSERT_FALSE(main.isEmpty());
    desktop().minimise(main);
    ASSERT_TRUE(first->waitForNoWindow(shown(mainWindow)));

    auto second = start();
    const QString refusal = second->waitForWindow(dialog(QStringLiteral("Error message")));
    ASSERT_FALSE(refusal.isEmpty());
    EXPECT_EQ(first->waitForWindow(shown(mainWindow)), main);
    EXPECT_EQ(desktop().stacking().value(desktop().stacking().size() - 1), refusal) << "the box above it";
    screenshot("second-start");
    EXPECT_FALSE(second->window(shown(mainWindow)));
    desktop().keys(refusal, {QStringLiteral("Return")});
    EXPECT_TRUE(second->waitForEnd(1));

    EXPECT_TRUE(first->isRunning());
    EXPECT_EQ(first->waitForWindow(shown(mainWindow)), main);
    EXPECT_TRUE(escapeUntilEnded(*first, main));
}

TEST_F(Journey, AHostsFileLeftParkedIsPutBackAtStart)
{
    // What a verification that never ended leaves behind.
    const QByteArray parked = "127.0.0.1 localhost\n192.0.2.7 kept.example.org\n";
    QFile::remove(systemPath("hosts"));
    writeFile(systemPath("Hosts.kex"), parked);
    DnsServer dns({QStringLiteral("address=/kept.example.org/192.0.2.7")});
    ASSERT_TRUE(dns.isRunning()) << dns.error().toStdString();
    setOption(QStringLiteral("DnsServers"), dns.serverList());

    auto kestrix = start();
    const QString main = kestrix->waitForWindow(shown(mainWindow));
    ASSERT_FALSE(main.isEmpty());
    EXPECT_EQ(readFile(systemPath("hosts")), parked);
    EXPECT_FALSE(QFile::exists(systemPath("Hosts.kex")));

    // Its servers are in the list: adding one again is refused.
    desktop().type(main, QStringLiteral("kept.example.org"));
    desktop().keys(main, {QStringLiteral("Return")});
    const QString known = kestrix->waitForWindow(dialog(QStringLiteral("Error message")));
    ASSERT_FALSE(known.isEmpty());
    screenshot("parked-put-back");
    desktop().keys(known, {QStringLiteral("Return")});
    // Nothing changed, so Esc ends it without a question and writes nothing.
    EXPECT_TRUE(escapeUntilEnded(*kestrix, main));
    EXPECT_EQ(readFile(systemPath("hosts")), parked);
    EXPECT_FALSE(QFile::exists(systemPath("hosts.bak")));
}

struct EndSignal
{
    const char *name;
    int number;
};

class SignalWhileParked : public Journey, public ::testing::WithParamInterface<EndSignal>
{
};

// Logout, shutdown or a kill while a verify has the hosts file parked: the
// program puts the file back and ends the normal way, leaving the machine
// with its hosts file.
TEST_P(SignalWhileParked, PutsTheHostsFileBackBeforeTheProgramEnds)
{
    const QByteArray hosts = readFile(systemPath("hosts")) + "192.0.2.7 www.example.org\n";
    writeFile(systemPath("hosts"), hosts);
    // A name server that never answers keeps the verify waiting, parked.
    SilentServer silent;
    setOption(QStringLiteral("DnsServers"), silent.serverList());

    auto kestrix = start();
    const QString main = kestrix->waitForWindow(shown(mainWindow));
    ASSERT_FALSE(main.isEmpty());
    desktop().keys(main, {QStringLiteral("alt+e")});
    desktop().keys(main, {QStringLiteral("alt+l")});
    const QString question = kestrix->waitForWindow(dialog(QStringLiteral("Confirmation request")));
    ASSERT_FALSE(question.isEmpty());
    desktop().keys(question, {QStringLiteral("alt+y")});
    ASSERT_TRUE(waitFor([&] { return QFile::exists(systemPath("Hosts.kex")); }));
    ASSERT_FALSE(QFile::exists(systemPath("hosts")));

    ASSERT_EQ(::kill(pid_t(kestrix->pid()), GetParam().number), 0);
    EXPECT_TRUE(kestrix->waitForEnd(0, 10000)) << "the program did not end by itself with status 0";
    EXPECT_EQ(readFile(systemPath("hosts")), hosts);
    EXPECT_FALSE(QFile::exists(systemPath("Hosts.kex")));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileParked,
                         ::testing::Values(EndSignal{"SIGTERM", SIGTERM}, EndSignal{"SIGHUP", SIGHUP},
                                           EndSignal{"SIGINT", SIGINT}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Journey, BackgroundModeAddsWithTheWindowHiddenAndBringsItBack)
{
    DnsServer dns({QStringLiteral("address=/slow.example.org/192.0.2.30")});
    ASSERT_TRUE(dns.isRunning()) << dns.error().toStdString();
    // A slow line, so that the hidden window can be seen.
    DelayingRelay line(dns.port(), 1500);
    setOption(QStringLiteral("DnsServers"), line.serverList());
    setOption(QStringLiteral("BackgroundMode"), QStringLiteral("y"));

    auto kestrix = start();
    const QString main = kestrix->waitForWindow(shown(mainWindow));
    ASSERT_FALSE(main.isEmpty());
    desktop().type(main, QStringLiteral("slow.example.org"));
    desktop().keys(main, {QStringLiteral("Return")});
    ASSERT_TRUE(kestrix->waitForNoWindow(shown(mainWindow)));
    EXPECT_FALSE(kestrix->waitForWindow(trayIcon).isEmpty());
    screenshot("background-add");
    EXPECT_EQ(kestrix->waitForWindow(shown(mainWindow)), main);

    const QString question = escapeUntilAsked(*kestrix, main);
    ASSERT_FALSE(question.isEmpty());
    desktop().keys(question, {QStringLiteral("alt+y")});
    ASSERT_TRUE(kestrix->waitForEnd());
    EXPECT_TRUE(readFile(systemPath("hosts")).contains("\n192.0.2.30 slow.example.org\n"));
}

TEST_F(Journey, AnyKeyClosesTheSplash)
{
    auto kestrix = start();
    const WindowTest splash = [](const XWindow &w) { return w.isSplash() && w.viewable; };
    const QString id = kestrix->waitForWindow(splash);
    ASSERT_FALSE(id.isEmpty());
    // The window follows a second after the start: the key must come first.
    EXPECT_TRUE(waitFor([&] { return desktop().focused() == id; }, 800)) << "the splash has no keyboard";
    desktop().keys({}, {QStringLiteral("x")});
    EXPECT_TRUE(kestrix->waitForNoWindow(splash));
    EXPECT_FALSE(kestrix->window(shown(mainWindow)))
        << "the splash closed at the window's arrival, not at the key";
    EXPECT_TRUE(escapeUntilEnded(*kestrix, kestrix->waitForWindow(shown(mainWindow))));
}

TEST_F(Journey, AlwaysVisibleTurnedOffAndOnLeavesTheWindowWhereItWas)
{
    setOption(QStringLiteral("AlwaysOnTop"), QStringLiteral("y"));
    auto kestrix = start();
    const QString main = kestrix->waitForWindow(shown(mainWindow));
    ASSERT_FALSE(main.isEmpty());
    const QString above = QStringLiteral("_NET_WM_STATE_ABOVE");
    ASSERT_TRUE(waitFor([&] { return desktop().states(main).contains(above); }));
    // Away from the corner, where a window manager has room to misplace it.
    desktop().run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QStringLiteral("--sync"), main,
                                              QStringLiteral("200"), QStringLiteral("150")});
    const QRect where = desktop().geometry(main);
    desktop().keys(main, {QStringLiteral("alt+o")});

    QString window = main;
    for (const bool onTop : {false, true, false}) {
        // Two presses, as a person makes them: Qt takes the second mnemonic
        // only once the first has been let go.
        desktop().keys(window, {QStringLiteral("alt+v")});
        desktop().keys(window, {QStringLiteral("alt+p")});
        // Qt may give the window a new X window for its new hint, and the
        // old one can be seen for a moment: what counts is the one that stays.
        EXPECT_TRUE(waitFor([&] {
            window = kestrix->waitForWindow(shown(mainWindow), 1000);
            return !window.isEmpty() && desktop().states(window).contains(above) == onTop;
        })) << "Always visible "
            << onTop;
        // A misplaced window lands a moment after its map: look again then.
        QThread::msleep(500);
        window = kestrix->waitForWindow(shown(mainWindow));
        EXPECT_EQ(desktop().states(window).contains(above), onTop);
        EXPECT_EQ(desktop().geometry(window), where) << "after Apply with Always visible " << onTop;
    }
    screenshot("always-visible-off");
    EXPECT_TRUE(escapeUntilEnded(*kestrix, window));
}

// The boxes of start-up and of a second start come while no window of
// their program is on screen; the first window may be kept above all.
TEST_F(Journey, BoxesWithoutAVisibleOwnerAreCentredAboveEveryWindow)
{
    setOption(QStringLiteral("AlwaysOnTop"), QStringLiteral("y"));
    setOption(QStringLiteral("LookupsInFlight"), QStringLiteral("many"));
    const auto expectCentredOnTop = [this](const QString &box, const char *what) {
        const QRect screen(0, 0, 1024, 768);
        const QRect placed = desktop().geometry(box);
        // The task bar takes a strip at the bottom: the work area's centre is a little higher.
        EXPECT_LE(std::abs(placed.center().x() - screen.center().x()), 16) << what;
        EXPECT_LE(std::abs(placed.center().y() - screen.center().y()), 40) << what;
        EXPECT_TRUE(desktop().states(box).contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << what;
        EXPECT_EQ(desktop().stacking().value(desktop().stacking().size() - 1), box) << what;
    };

    auto first = start();
    const QString settings = first->waitForWindow(dialog(QStringLiteral("Error message")));
    ASSERT_FALSE(settings.isEmpty());
    // The window comes a second after the start, while the box is still open.
    ASSERT_FALSE(first->waitForWindow(shown(mainWindow)).isEmpty());
    expectCentredOnTop(settings, "the settings error");
    desktop().keys(settings, {QStringLiteral("Return")});
    // Qt shows the window again as a new X window for its new hint. On a busy
    // machine the old one may still be on screen when the test first looks:
    // the window is looked for anew each time.
    QString main;
    ASSERT_TRUE(waitFor([&] {
        main = first->waitForWindow(shown(mainWindow), 1000);
        return !main.isEmpty() && desktop().states(main).contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
    }));

    auto second = start();
    const QString refusal = second->waitForWindow(dialog(QStringLiteral("Error message")));
    ASSERT_FALSE(refusal.isEmpty());
    expectCentredOnTop(refusal, "the second start's refusal");
    screenshot("second-start-over-always-visible");
    desktop().keys(refusal, {QStringLiteral("Return")});
    EXPECT_TRUE(second->waitForEnd(1));
    EXPECT_TRUE(escapeUntilEnded(*first, main));
}

TEST_F(Journey, TheReportAndTheAboutBoxStayOutOfTheTaskBar)
{
    DnsServer dns({QStringLiteral("address=/alpha.example.org/192.0.2.10")});
    ASSERT_TRUE(dns.isRunning()) << dns.error().toStdString();
    setOption(QStringLiteral("DnsServers"), dns.serverList());
    auto kestrix = start();
    const QString main = kestrix->waitForWindow(shown(mainWindow));
    ASSERT_FALSE(main.isEmpty());
    // Something to report, so that Report is enabled.
    desktop().type(main, QStringLiteral("alpha.example.org"));
    desktop().keys(main, {QStringLiteral("Return")});

    const struct
    {
        const char *key;
        const char *caption;
    } boxes[] = {{"alt+r", "Report"}, {"alt+t", "About Kestrix"}};
    // Each box twice: the window manager forgets a hidden window's state.
    for (int round = 0; round < 2; ++round) {
        for (const auto &box : boxes) {
            const QString caption = QLatin1String(box.caption);
            QString id;
            for (int tries = 0; tries < 10 && id.isEmpty(); ++tries) {
                desktop().keys(main, {QLatin1String(box.key)});
                id = kestrix->waitForWindow(dialog(caption), 2000);
            }
            ASSERT_FALSE(id.isEmpty()) << box.caption;
            EXPECT_TRUE(desktop().states(id).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")))
                << box.caption << " in round " << round;
            if (round == 0)
                screenshot(caption == u"Report" ? "report-box" : "about-box");
            desktop().keys(id, {QStringLiteral("Escape")});
            ASSERT_TRUE(kestrix->waitForNoWindow(dialog(caption))) << box.caption;
        }
    }
    const QString question = escapeUntilAsked(*kestrix, main);
    ASSERT_FALSE(question.isEmpty());
    desktop().keys(question, {QStringLiteral("alt+n")});
    EXPECT_TRUE(kestrix->waitForEnd());
}

TEST_F(Journey, TheTrayMenuOpensWhileABackgroundCommandHidesTheWindow)
{
    DnsServer dns({QStringLiteral("address=/one.example.org/192.0.2.31"),
                   QStringLiteral("address=/two.example.org/192.0.2.32"),
                   QStringLiteral("address=/three.example.org/192.0.2.33")});
    ASSERT_TRUE(dns.isRunning()) << dns.error().toStdString();
    // A slow line under the resolver's time-out: three names keep the command
    // going for several seconds.
    DelayingRelay line(dns.port(), 2000);
    setOption(QStringLiteral("DnsServers"), line.serverList());
    setOption(QStringLiteral("BackgroundMode"), QStringLiteral("y"));

    auto kestrix = start();
    const QString main = kestrix->waitForWindow(shown(mainWindow));
    ASSERT_FALSE(main.isEmpty());
    for (const char *name : {"one", "two", "three"}) {
        desktop().type(main, QLatin1String(name) + QStringLiteral(".example.org"));
        desktop().keys(main, {QStringLiteral("ctrl+Return")});
    }
    desktop().keys(main, {QStringLiteral("Return")});
    ASSERT_TRUE(kestrix->waitForNoWindow(shown(mainWindow)));
    const QString icon = kestrix->waitForWindow(trayIcon);
    ASSERT_FALSE(icon.isEmpty());

    // As after a minimise, a first click can meet Qt's late news of the
    // lost focus; a person clicks again.
    const WindowTest menuUp = [](const XWindow &w) { return w.viewable && w.isMenu(); };
    QString menu;
    for (int tries = 0; tries < 5 && menu.isEmpty(); ++tries) {
        desktop().click(icon, 3);
        menu = kestrix->waitForWindow(menuUp, 1000);
    }
    ASSERT_FALSE(menu.isEmpty());
    screenshot("tray-menu-during-command");
    // Exit is in the command's lock set: its key does nothing.
    desktop().keys({}, {QStringLiteral("e")});
    QThread::msleep(500);
    EXPECT_TRUE(kestrix->isRunning());
    EXPECT_TRUE(kestrix->window(menuUp)) << "a greyed item's key leaves the menu open";
    desktop().keys({}, {QStringLiteral("Escape")});

    // The command ends as it would have without the menu.
    EXPECT_EQ(kestrix->waitForWindow(shown(mainWindow), 30000), main);
    const QString question = escapeUntilAsked(*kestrix, main);
    ASSERT_FALSE(question.isEmpty());
    desktop().keys(question, {QStringLiteral("alt+y")});
    ASSERT_TRUE(kestrix->waitForEnd());
    EXPECT_TRUE(readFile(systemPath("hosts")).contains("192.0.2.33 three.example.org\n"));
}

// What a desktop does with the installed menu entry: start its command, as
// GLib's reader of desktop entries does, for a user who never ran Kestrix.
TEST_F(Journey, TheInstalledMenuEntryStartsKestrixInTheUsersOwnDirectory)
{
    const QString prefix = path("prefix");
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(
        QStringLiteral(KESTRIX_CMAKE),
        {QStringLiteral("--install"), QStringLiteral(KESTRIX_BUILD_DIR), QStringLiteral("--prefix"), prefix});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    QProcess gio;
    gio.setProcessEnvironment(environment());
    gio.setProcessChannelMode(QProcess::ForwardedChannels);
    gio.start(QStringLiteral("gio"),
              {QStringLiteral("launch"), prefix + QStringLiteral("/share/applications/kestrix.desktop")});
    ASSERT_TRUE(gio.waitForFinished(30000));
    ASSERT_EQ(gio.exitCode(), 0);

    QString main;
    ASSERT_TRUE(waitFor([&] {
        for (const XWindow &w : desktop().namedWindows()) {
            if (shown(mainWindow)(w))
                main = w.id;
        }
        return !main.isEmpty();
    }));
    screenshot("installed-menu-entry");
    const qint64 pid =
        desktop().run(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), main}).toLongLong();
    ASSERT_GT(pid, 0);
    // Started by the desktop, not by the test: ended here whatever happens.
    const auto cleanup = qScopeGuard([pid] { ::kill(pid_t(pid), SIGKILL); });
    const QString userDir = path("home") + QStringLiteral("/.local/share/kestrix");
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget(), userDir);
    for (const char *name : {"Kestrix.ini", "hosts", "kestrix.hlp"}) {
        EXPECT_EQ(readFile(userDir + u'/' + QLatin1String(name)),
                  readFile(QStringLiteral(KESTRIX_DEMO_DIR "/") + QLatin1String(name)))
            << name;
    }

    // Esc ends it; nothing was changed, so nothing is asked.
    EXPECT_TRUE(waitFor([&] {
        desktop().keys(main, {QStringLiteral("Escape")});
        return waitFor([&] { return hasEnded(pid); }, 2000);
    }));
}

// A Firefox profile under HOME is offered in the bookmark file's dialog;
// picked there, its places.sqlite is scanned and the servers it bookmarks
// are added, while the browser's database is only read.
TEST_F(Journey, AFirefoxProfilePickedInTheFileDialogAddsItsServers)
{
    DnsServer dns({QStringLiteral("address=/www.alpha.example.org/192.0.2.51"),
                   QStringLiteral("address=/docs.example.com/192.0.2.52"),
                   QStringLiteral("address=/mirror.example.net/192.0.2.53")});
    ASSERT_TRUE(dns.isRunning()) << dns.error().toStdString();
    setOption(QStringLiteral("DnsServers"), dns.serverList());
    const QString firefox = path("home") + QStringLiteral("/.mozilla/firefox");
    const QString profile = firefox + QStringLiteral("/k3x9.default-release");
    ASSERT_TRUE(QDir().mkpath(profile));
    writeFile(firefox + QStringLiteral("/profiles.ini"), "[Profile0]\n"
                                                         "Name=default-release\n"
                                                         "IsRelative=1\n"
                                                         "Path=k3x9.default-release\n"
                                                         "Default=1\n"
                                                         "\n"
                                                         "[General]\n"
                                                         "StartWithLastProfile=1\n"
                                                         "Version=2\n");
    const QString places = profile + QStringLiteral("/places.sqlite");
    writePlacesDatabase(places, {QStringLiteral("https://www.alpha.example.org/start"),
                                 QStringLiteral("place:sort=8&maxResults=10"),
                                 QStringLiteral("http://docs.example.com/manual/"),
                                 QStringLiteral("https://mirror.example.net:8443/pub")});
    const QByteArray database = readFile(places);
    const QByteArray old = readFile(systemPath("hosts"));

    auto kestrix = start();
    const QString main = kestrix->waitForWindow(shown(mainWindow));
    ASSERT_FALSE(main.isEmpty());
    // On the Bookmarks tab the first box has the focus; the bookmark file's
    // browse button is three stops further.
    desktop().keys(main, {QStringLiteral("alt+b"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                          QStringLiteral("Tab"), QStringLiteral("space")});
    const QString picker = kestrix->waitForWindow(dialog(QStringLiteral("Open Netscape Bookmark file")));
    ASSERT_FALSE(picker.isEmpty());
    // The sidebar lists Qt's own places, "Computer" and the home folder, then
    // the profile folder. Its rows do not follow the keyboard (the first key
    // opens "Computer" and leaves the selection there), so the profile is
    // clicked as a person picks it: the third row. On this display the rows
    // are 26 pixels apart, the first 54 below the dialog's top.
    desktop().clickAt(picker, {60, 54 + 2 * 26});
    // Entering the profile chooses the browsers' filter, under which the
    // file list shows places.sqlite.
    // The bare name: it is found only if the click above opened the profile.
    desktop().keys(picker, {QStringLiteral("alt+n"), QStringLiteral("ctrl+a")});
    desktop().type(picker, QStringLiteral("places.sqlite"));
    screenshot("firefox-profile-in-file-dialog");
    desktop().keys(picker, {QStringLiteral("Return")});
    ASSERT_TRUE(kestrix->waitForNoWindow(dialog(QStringLiteral("Open Netscape Bookmark file"))))
        << "the dialog did not take places.sqlite: was the profile's row clicked?";

    desktop().keys(main, {QStringLiteral("alt+c")});
    const QString question = escapeUntilAsked(*kestrix, main);
    ASSERT_FALSE(question.isEmpty());
    screenshot("firefox-profile-scanned");
    desktop().keys(question, {QStringLiteral("alt+y")});
    ASSERT_TRUE(kestrix->waitForEnd());

    // The servers in the scan's order, by name without regard to case; the
    // link that names no server adds nothing.
    EXPECT_EQ(readFile(systemPath("hosts")).toStdString(), (old + "# Added by Kestrix\n"
                                                                  "192.0.2.52 docs.example.com\n"
                                                                  "192.0.2.53 mirror.example.net\n"
                                                                  "192.0.2.51 www.alpha.example.org\n")
                                                               .toStdString());
    // The browser's files as they were: the database read, nothing written
    // beside it.
    EXPECT_EQ(readFile(places), database);
    EXPECT_EQ(QDir(profile).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("places.sqlite")});
}

} // namespace
} // namespace kestrix::test
