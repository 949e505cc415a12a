// Kestrix on Wayland as a person meets it: the real program on a headless
// sway, with waybar's tray (StatusNotifierItem) or without a tray, driven
// only through a VNC connection. What it did is read from outside: sway's
// tree, the session bus, the screen, and the files it writes.

#include "support/DnsServer.h"
#include "support/TestFiles.h"
#include "wayland/WaylandSession.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace kestrix::test {
namespace {

using WindowTest = std::function<bool(const SwayWindow &)>;

// The splash has the program's name for a title too (Wayland gives a window
// without one the program's), but no frame; a splash that is not of a fixed
// size is tiled, where the main window, of a fixed size, floats.
const WindowTest mainWindow = [](const SwayWindow &w) {
    return w.appId == u"kestrix" && w.title == u"Kestrix" && w.isFramed() && w.floating;
};

WindowTest shown(const WindowTest &test)
{
    return [test](const SwayWindow &w) { return w.visible && test(w); };
}

WindowTest dialog(const QString &caption)
{
    return [caption](const SwayWindow &w) { return w.visible && w.title == caption; };
}

// One run of Kestrix in the session, as the session's user, ended at the
// latest when the test ends.
class ProgramRun
{
public:
    ProgramRun(const WaylandSession &session, const QString &program, const QProcessEnvironment &env,
               const QString &workingDir)
        : m_session(session)
    {
        session.prepare(m_process, env);
        m_process.setWorkingDirectory(workingDir);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(program, {});
        m_process.waitForStarted(10000);
    }

    ~ProgramRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    qint64 pid() const { return m_process.processId(); }

    std::optional<SwayWindow> window(const WindowTest &test) const
    {
        for (const SwayWindow &w : m_session.windows()) {
            if (w.pid == pid() && test(w))
                return w;
        }
        return std::nullopt;
    }

    bool waitForWindow(const WindowTest &test, int timeoutMs = 30000) const
    {
        return waitUntil([&] { return window(test).has_value(); }, timeoutMs);
    }

    // The program's own item in the tray, if it has registered one.
    std::optional<TrayItem> trayItem() const
    {
        for (const TrayItem &item : m_session.trayItems()) {
            if (m_session.pidOnBus(item.service) == pid())
                return item;
        }
        return std::nullopt;
    }

    // True when the program ended by itself with exit code `code`.
    bool waitForEnd(int code = 0, int timeoutMs = 30000)
    {
        return m_process.waitForFinished(timeoutMs) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == code;
    }

private:
    const WaylandSession &m_session;
    QProcess m_process;
};

// How far a pixel is from a colour, channel by channel.
int distance(QRgb a, QRgb b)
{
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

template <WaylandSession::Tray kTray> class Journey : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_session = new WaylandSession(kTray); }
    static void TearDownTestSuite()
    {
        delete s_session;
        s_session = nullptr;
    }

    void SetUp() override
    {
        if (!s_session->skipReason().isEmpty())
            GTEST_SKIP() << s_session->skipReason().toStdString();
        ASSERT_TRUE(s_session->isReady()) << s_session->error().toStdString();
        // Whatever the session's user runs or reads is copied where it may:
        // the build tree may lie in a home only root can enter.
        m_root = session().workDir() + u'/' + testName();
        ASSERT_TRUE(QDir(m_root).removeRecursively() && QDir().mkpath(m_root));
        for (const char *dir : {"program", "system", "home"})
            ASSERT_TRUE(QDir(m_root).mkdir(QLatin1String(dir)));
        const QDir demo(QStringLiteral(KESTRIX_DEMO_DIR));
        for (const char *name : {"Kestrix.ini", "hosts", "kestrix.hlp"})
            ASSERT_TRUE(QFile::copy(demo.filePath(QLatin1String(name)), programPath(name)));
        QFile::setPermissions(programPath("Kestrix.ini"), QFile::ReadOwner | QFile::WriteOwner);
        writeFile(systemPath("hosts"), readFile(demo.filePath(QStringLiteral("system/hosts"))));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KESTRIX_PROGRAM), path("kestrix")));
    }

    void TearDown() override
    {
        // What the screen showed when it went wrong.
        if (HasFailure() && s_session->isReady())
            screenshot((testName() + QStringLiteral("-failed")).toUtf8().constData());
        if (!m_root.isEmpty())
            QDir(m_root).removeRecursively();
    }

    static QString testName()
    {
        return QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    WaylandSession &session() const { return *s_session; }
    QString path(const char *name) const { return m_root + u'/' + QLatin1String(name); }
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

    std::unique_ptr<ProgramRun> start()
    {
        session().giveToUser(m_root);
        QProcessEnvironment env = session().environment();
        const QProcessEnvironment mine = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (mine.contains(QLatin1String(name)))
                env.insert(QLatin1String(name), mine.value(QLatin1String(name)));
        }
        // Qt's Wayland platform and its D-Bus tray keep the compositor's
        // globals, the bus's interface descriptions and fontconfig's set to
        // the end, which LeakSanitizer takes for leaks. Kestrix's own are
        // looked for by the suites on the offscreen and X11 platforms.
        QString sanitizer = mine.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   sanitizer + (sanitizer.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
        env.insert(QStringLiteral("windir"), path("system"));
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        return std::make_unique<ProgramRun>(session(), path("kestrix"), env, path("program"));
    }

    // The main window up and holding the keyboard, so that typing reaches it.
    bool waitForMainWindow(const ProgramRun &kestrix) const
    {
        return kestrix.waitForWindow([](const SwayWindow &w) { return shown(mainWindow)(w) && w.focused; });
    }

    void screenshot(const char *name) const
    {
        QDir().mkpath(QStringLiteral(KESTRIX_WAYLAND_SHOTS));
        EXPECT_TRUE(session().saveScreenshot(
            QStringLiteral(KESTRIX_WAYLAND_SHOTS "/%1.png").arg(QLatin1String(name))))
            << name;
    }

    // Esc asks the save question once the command has finished: while it runs
    // the window takes no keys, so press again until the question is up.
    // `meanwhile` is called at each look for the question.
    bool escapeUntilAsked(const ProgramRun &kestrix, const std::function<void()> &meanwhile = {})
    {
        for (int tries = 0; tries < 15; ++tries) {
            session().keys({QStringLiteral("Escape")});
            const bool asked = waitUntil(
                [&] {
                    if (meanwhile)
                        meanwhile();
                    return kestrix.window(dialog(QStringLiteral("Confirmation request"))).has_value();
                },
                2000);
            if (asked)
                return true;
        }
        return false;
    }

    static inline WaylandSession *s_session = nullptr;

private:
    QString m_root;
};

using TrayJourney = Journey<WaylandSession::Tray::Waybar>;
using NoTrayJourney = Journey<WaylandSession::Tray::None>;

// waybar's bar across the top of the screen, as tests/wayland/session.sh
// sets it: its height, and its background where no icon is.
const QRect kBar(0, 0, 1024, 32);
const QRgb kBarBackground = qRgb(0x2b, 0x3a, 0x4a);
// Where the pointer covers neither the bar, a menu from it, nor a window.
const QPoint kPointerPark(1000, 740);

// The icon in the tray, from what the bar shows: the box of the pixels that
// are not the bar's where the tray starts, at its left (the program's is the
// only icon there); empty while the bar shows none.
QRect trayIconOnScreen(WaylandSession &session)
{
    session.moveTo(kPointerPark);
    const QImage bar = QImage::fromData(session.screenshot(kBar));
    QRect box;
    for (int y = 2; y < bar.height() - 2; ++y) {
        for (int x = 0; x < std::min(bar.width(), 200); ++x) {
            if (distance(bar.pixel(x, y), kBarBackground) > 40)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box.width() >= 8 && box.height() >= 8 ? box : QRect();
}

// The menu the tray opened at `pressed`, measured on the screen: it hangs
// from the press point, light on a dark desktop. Its items' rows run down a
// column a little inside its left edge, where no label reaches. Empty while
// no menu is there.
QRect trayMenuOnScreen(const WaylandSession &session, const QPoint &pressed)
{
    const QImage screen = QImage::fromData(session.screenshot());
    if (screen.isNull())
        return {};
    const int column = pressed.x() + 8;
    const auto light = [&](int y) { return qGray(screen.pixel(column, y)) >= 200; };
    int top = pressed.y() + 4;
    if (!light(top))
        return {};
    int bottom = top;
    while (bottom + 1 < screen.height() && light(bottom + 1))
        ++bottom;
    while (top > 0 && light(top - 1))
        --top;
    int right = column;
    while (right + 1 < screen.width() && qGray(screen.pixel(right + 1, bottom - 1)) >= 200)
        ++right;
    // Six items and their separators are well over 60 pixels high.
    return bottom - top >= 60 ? QRect(QPoint(pressed.x(), top), QPoint(right, bottom)) : QRect();
}

// Background mode takes the window into the tray for the add; the icon stays
// there after it, and its menu, opened from a right click on the icon in
// waybar, ends the program with Exit.
TEST_F(TrayJourney, TheTrayIconsMenuOpensOnARightClickAndItsExitEndsTheProgram)
{
    // An unknown name: the add changes nothing, so Exit has nothing to ask.
    DnsServer dns({QStringLiteral("address=/known.example.org/192.0.2.30")});
    ASSERT_TRUE(dns.isRunning()) << dns.error().toStdString();
    setOption(QStringLiteral("DnsServers"), dns.serverList());
    setOption(QStringLiteral("BackgroundMode"), QStringLiteral("y"));

    auto kestrix = start();
    ASSERT_TRUE(waitForMainWindow(*kestrix));
    EXPECT_FALSE(kestrix->trayItem()) << "no tray icon before the first trip to the tray";
    session().type(QStringLiteral("unknown.example.org"));
    session().keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([&] { return kestrix->trayItem().has_value(); }))
        << "the program put no item in the tray";
    ASSERT_TRUE(kestrix->waitForWindow(shown(mainWindow))) << "the window did not come back after the add";

    const std::optional<TrayItem> item = kestrix->trayItem();
    ASSERT_TRUE(item);
    const QString layout = session().menuLayout(*item);
    static const QRegularExpression exitItem(QStringLiteral(R"(<\(\d+, \{[^}]*'label': <'_Exit'>[^}]*\})"));
    const QString exitProperties = exitItem.match(layout).captured();
    ASSERT_FALSE(exitProperties.isEmpty())
        << "the tray item exports no menu with Exit: " << layout.toStdString();
    EXPECT_FALSE(exitProperties.contains(QStringLiteral("'enabled': <false>")))
        << exitProperties.toStdString();

    QRect icon;
    ASSERT_TRUE(waitUntil([&] { return !(icon = trayIconOnScreen(session())).isEmpty(); }))
        << "waybar shows no icon";
    BusMonitor menuCalls(session(),
                         {QStringLiteral("type='method_call',interface='com.canonical.dbusmenu'")});
    ASSERT_TRUE(waitUntil([&] { return menuCalls.isListening(); }));
    // The tray asks the program to get its menu ready, then shows it.
    static const QRegularExpression aboutToShow(
        QStringLiteral(R"(member=AboutToShow(Group)?\n\s*(array \[\n\s*)?int32 0)"));
    QRect menu;
    for (int tries = 0; tries < 5 && menu.isEmpty(); ++tries) {
        ASSERT_TRUE(session().click(icon.center(), 3));
        // The pointer out of the way, where it covers nothing of the menu.
        session().moveTo(kPointerPark);
        waitUntil([&] { return !(menu = trayMenuOnScreen(session(), icon.center())).isEmpty(); }, 3000);
    }
    ASSERT_FALSE(menu.isEmpty()) << "no menu under the tray icon";
    EXPECT_TRUE(waitUntil([&] { return aboutToShow.match(menuCalls.text()).hasMatch(); }, 5000))
        << "waybar did not ask for the menu: " << menuCalls.text().toStdString();
    screenshot("tray-menu");

    // Exit is the last item: its row ends at the menu's foot.
    ASSERT_TRUE(session().click({menu.left() + 20, menu.bottom() - 8}));
    EXPECT_TRUE(kestrix->waitForEnd()) << "Exit did not end the program with status 0";
    EXPECT_TRUE(menuCalls.text().contains(QStringLiteral("string \"clicked\"")))
        << menuCalls.text().toStdString();
}

// The add runs with the window off the screen and the icon in the tray; the
// window comes back when the add is done.
TEST_F(TrayJourney, BackgroundModeAddsWithTheWindowInTheTrayAndBringsItBack)
{
    DnsServer dns({QStringLiteral("address=/slow.example.org/192.0.2.30")});
    ASSERT_TRUE(dns.isRunning()) << dns.error().toStdString();
    // A slow line, so that the hidden window can be seen.
    DelayingRelay line(dns.port(), 2000);
    setOption(QStringLiteral("DnsServers"), line.serverList());
    setOption(QStringLiteral("BackgroundMode"), QStringLiteral("y"));

    auto kestrix = start();
    ASSERT_TRUE(waitForMainWindow(*kestrix));
    session().type(QStringLiteral("slow.example.org"));
    session().keys({QStringLiteral("Return")});
    EXPECT_TRUE(waitUntil([&] { return !kestrix->window(shown(mainWindow)) && kestrix->trayItem(); }))
        << "the window did not go to the tray";
    waitUntil([&] { return !trayIconOnScreen(session()).isEmpty(); });
    screenshot("background-add-in-tray");

    EXPECT_TRUE(kestrix->waitForWindow(shown(mainWindow))) << "the window did not come back";
    ASSERT_TRUE(escapeUntilAsked(*kestrix));
    session().keys({QStringLiteral("alt+y")});
    ASSERT_TRUE(kestrix->waitForEnd());
    EXPECT_TRUE(readFile(systemPath("hosts")).contains("\n192.0.2.30 slow.example.org\n"));
}

// Without a tray there is nowhere to hide the window and nothing on Wayland
// to bring a minimised one back: it stays on screen through the add.
TEST_F(NoTrayJourney, BackgroundModeWithoutATrayKeepsTheWindowOnScreen)
{
    ASSERT_FALSE(session().hasTrayWatcher());
    DnsServer dns({QStringLiteral("address=/slow.example.org/192.0.2.30")});
    ASSERT_TRUE(dns.isRunning()) << dns.error().toStdString();
    DelayingRelay line(dns.port(), 1500);
    setOption(QStringLiteral("DnsServers"), line.serverList());
    setOption(QStringLiteral("BackgroundMode"), QStringLiteral("y"));

    auto kestrix = start();
    ASSERT_TRUE(waitForMainWindow(*kestrix));
    session().type(QStringLiteral("slow.example.org"));
    session().keys({QStringLiteral("Return")});

    int looks = 0;
    int hidden = 0;
    const auto look = [&] {
        ++looks;
        if (!kestrix->window(shown(mainWindow)))
            ++hidden;
    };
    // Looked at from the moment the query is on the line until the add is
    // over (the save question comes only then).
    ASSERT_TRUE(waitUntil([&] {
        look();
        return line.queriesTaken() > 0;
    }));
    look();
    screenshot("background-add-without-tray");
    ASSERT_TRUE(escapeUntilAsked(*kestrix, look));
    EXPECT_EQ(hidden, 0) << "the window was off the screen in " << hidden << " of " << looks << " looks";
    EXPECT_FALSE(kestrix->trayItem());
    session().keys({QStringLiteral("alt+y")});
    ASSERT_TRUE(kestrix->waitForEnd());
    EXPECT_TRUE(readFile(systemPath("hosts")).contains("\n192.0.2.30 slow.example.org\n"));
}

// Without a tray a long pass has nowhere to hide the window: it stays on
// the screen with the progress dialog, whose Abort can stop the pass.
TEST_F(NoTrayJourney, BackgroundVerifyAllWithoutATrayShowsItsProgressAndAbort)
{
    writeFile(systemPath("hosts"), "192.0.2.31 a.example.org\n192.0.2.32 b.example.org\n");
    DnsServer dns({QStringLiteral("address=/a.example.org/192.0.2.31"),
                   QStringLiteral("address=/b.example.org/192.0.2.32")});
    ASSERT_TRUE(dns.isRunning()) << dns.error().toStdString();
    DelayingRelay line(dns.port(), 3000);
    setOption(QStringLiteral("DnsServers"), line.serverList());
    setOption(QStringLiteral("BackgroundMode"), QStringLiteral("y"));

    auto kestrix = start();
    ASSERT_TRUE(waitForMainWindow(*kestrix));
    session().keys({QStringLiteral("alt+e")});
    session().keys({QStringLiteral("alt+l")});
    ASSERT_TRUE(kestrix->waitForWindow(dialog(QStringLiteral("Confirmation request"))));
    session().keys({QStringLiteral("alt+y")});
    const WindowTest progress = dialog(QStringLiteral("Verifying all entries - Please wait..."));
    ASSERT_TRUE(kestrix->waitForWindow(progress));
    EXPECT_TRUE(kestrix->window(shown(mainWindow)));
    screenshot("background-verify-all-without-tray");
    ASSERT_TRUE(waitUntil([&] { return !kestrix->window(progress); }));

    // Nothing changed: Esc ends the program once the pass has given the
    // window back.
    ASSERT_TRUE(waitUntil(
        [&] {
            session().keys({QStringLiteral("Escape")});
            return kestrix->waitForEnd(0, 1000);
        },
        30000));
}

} // namespace
} // namespace kestrix::test
