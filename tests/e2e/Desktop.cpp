/*
 * Runs a private X desktop for end-to-end tests and drives it through command-line tools. The
 * desktop is Xvfb and icewm, and for the Xfce tray also a session D-Bus and xfce4-panel. The
 * constructor starts these in order because each step records what the next needs: startServer
 * sets the display and startSessionBus sets the bus address, and environment() hands both to every
 * later child. Every query and action runs one tool through run(), which returns empty text on any
 * failure, so a failure reads as an empty result. stopAll stops the processes in the reverse of
 * their starting order.
 */
#include "e2e/Desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

namespace kestrix::test {

namespace {

// This bounds every run() call; a tool still running after that time is killed and yields empty
// output.
constexpr int kToolTimeoutMs = 15000;

// The first line a process writes, waited for; empty when none came.
QString firstLine(QProcess &process)
{
    QElapsedTimer clock;
    clock.start();
    // It polls in half-second steps until a whole line is buffered, the process exits or 20
    // seconds pass. readLine then returns whatever there is, which may be nothing.
    while (!process.canReadLine() && process.state() == QProcess::Running && clock.elapsed() < 20000)
        process.waitForReadyRead(500);
    return QString::fromLatin1(process.readLine()).trimmed();
}

bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // This fails when the file cannot be opened or when fewer bytes were written than the text
    // holds.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

QString readLog(const QString &path)
{
    QFile log(path);
    // The result of open is ignored; an unopened file reads as empty, so the error message then
    // ends with nothing after the colon.
    log.open(QIODevice::ReadOnly);
    return QString::fromLocal8Bit(log.readAll()).trimmed();
}

// One panel along the bottom of the screen with nothing on it but the tray,
// in the place where xfconfd looks for the panel's settings: found there,
// they spare the panel its first-start question.
constexpr char kPanelSettings[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=512;y=755"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";

void stop(QProcess &process)
{
    // A process that was never started or has already ended is skipped, which lets stopAll run on
    // a desktop that is only partly built.
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // SIGTERM comes first with five seconds to exit; after that the process is killed and waited
    // for, using Qt's default timeout.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is checked before any sleep, so one that is already true returns at once. The
    // loop polls every 50 ms without an event loop and gives up only after a check has failed past
    // the deadline.
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

Desktop::Desktop(Tray tray) : m_tray(tray)
{
    // Now and then a display Xvfb has just announced turns away its first
    // client (icewm says it cannot open it). Such a desktop is taken down
    // and made afresh.
    const bool xfce = m_tray == Tray::XfcePanel;
    // Each attempt clears m_error, so after five failures it holds only the last attempt's reason.
    // The bus and the panel are started only for the Xfce tray.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_error.clear();
        // The && chain stops at the first step that fails, and the later steps are then not
        // started.
        if (startServer() && (!xfce || startSessionBus()) && startWindowManager() && (!xfce || startPanel()))
            return;
        stopAll();
    }
}

Desktop::~Desktop()
{
    stopAll();
}

void Desktop::stopAll()
{
    // The order is the reverse of starting: clients are stopped before the bus and the display
    // they depend on.
    stop(m_panel);
    stop(m_windowManager);
    // Services the bus started for the panel (xfconfd) end with it.
    stop(m_bus);
    // This is cleared so that environment() gives no dead bus address to the processes of a retry.
    m_busAddress.clear();
    stop(m_server);
}

bool Desktop::startServer()
{
    // Xvfb picks a free display itself and writes its number to the given
    // descriptor once it accepts connections.
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp")});
    if (!m_server.waitForStarted(5000)) {
        m_error = QStringLiteral("Xvfb did not start: ") + m_server.errorString();
        return false;
    }
    const QString number = firstLine(m_server);
    if (number.isEmpty()) {
        m_error = QStringLiteral("Xvfb gave no display: ") +
                  QString::fromLocal8Bit(m_server.readAllStandardError());
        return false;
    }
    // For example, a reported "99" becomes ":99", the form that DISPLAY takes.
    m_display = u':' + number;
    return true;
}

QProcessEnvironment Desktop::sessionEnvironment() const
{
    // This builds on environment(), so it carries DISPLAY and any bus address. XDG_CONFIG_HOME
    // points at the config directory under this home, which is where startPanel writes the panel's
    // settings.
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    // Neither an accessibility bus nor dconf: GTK's settings stay in memory.
    env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    return env;
}

bool Desktop::startSessionBus()
{
    // The services the bus starts on demand, xfconfd among them, take its
    // environment: they read their settings from this desktop's home.
    m_bus.setProcessEnvironment(sessionEnvironment());
    const QString log = m_home.filePath(QStringLiteral("dbus-daemon.log"));
    // stderr goes to a log file so that a failure message can quote it.
    m_bus.setStandardErrorFile(log);
    // --print-address=1 prints the address on stdout for firstLine to read. --nofork keeps the
    // daemon as the very process that stop() ends, and unix:dir= puts its socket under the
    // desktop's home.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                 QStringLiteral("--address=unix:dir=") + m_home.path()});
    if (!m_bus.waitForStarted(5000)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_bus.errorString();
        return false;
    }
    // From here on, environment() passes this address to every child as DBUS_SESSION_BUS_ADDRESS.
    m_busAddress = firstLine(m_bus);
    if (m_busAddress.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon gave no address: ") + readLog(log);
        return false;
    }
    return true;
}

bool Desktop::startWindowManager()
{
    // icewm reads and writes its preferences under HOME: give it its own.
    // Under Xfce's panel it only manages the windows, without a task bar.
    QDir home(m_home.path());
    // The preferences file is written only for the Xfce tray, after mkpath has created the .icewm
    // directory.
    if (m_tray == Tray::XfcePanel && !(home.mkpath(QStringLiteral(".icewm")) &&
                                       writeText(home.filePath(QStringLiteral(".icewm/preferences")),
                                                 QByteArrayLiteral("ShowTaskBar=0\n")))) {
        m_error = QStringLiteral("icewm's preferences could not be written in ") + m_home.path();
        return false;
    }
    // icewm gets the plain environment with HOME added, not the session environment with its XDG
    // and GTK settings.
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("HOME"), m_home.path());
    m_windowManager.setProcessEnvironment(env);
    // stdout is discarded and stderr is kept, so a failure message can include it.
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    const QString log = m_home.filePath(QStringLiteral("icewm.log"));
    m_windowManager.setStandardErrorFile(log);
    m_windowManager.start(QStringLiteral("icewm"), {});
    if (!m_windowManager.waitForStarted(5000)) {
        m_error = QStringLiteral("icewm did not start: ") + m_windowManager.errorString();
        return false;
    }
    // The task bar, and with it the tray, is the last thing icewm puts up;
    // without one, it is up once it names itself on the root window.
    const auto up = [this] {
        if (m_tray == Tray::XfcePanel) {
            // xprop prints "window id" only once the property is set; a failed xprop gives empty
            // text, which counts as not up yet.
            return run(QStringLiteral("xprop"),
                       {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QStringLiteral("window id"));
        }
        const QList<XWindow> windows = namedWindows();
        return std::any_of(windows.begin(), windows.end(),
                           [](const XWindow &w) { return w.title == u"TaskBar" && w.viewable; });
    };
    // The test waits without an event loop, so the exit is polled for.
    const auto ended = [this] {
        // waitForFinished(0) lets QProcess notice an exit that state() has not caught yet, since
        // no event loop runs.
        return m_windowManager.state() == QProcess::NotRunning || m_windowManager.waitForFinished(0);
    };
    // This uses waitFor's default timeout and stops early if icewm exits.
    waitFor([&] { return ended() || up(); });
    // Both checks are repeated because the wait may have ended on a timeout or on an exit; an
    // icewm that has exited fails even if its task bar appeared.
    if (!ended() && up())
        return true;
    m_error = QStringLiteral("icewm did not come up on %1: %2").arg(m_display, readLog(log));
    return false;
}

bool Desktop::startPanel()
{
    const QString settings =
        m_home.filePath(QStringLiteral("config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"));
    // The settings are written before the panel starts, so xfconfd finds them on its first read.
    if (!QDir().mkpath(QFileInfo(settings).path()) || !writeText(settings, kPanelSettings)) {
        m_error = QStringLiteral("the panel's settings could not be written: ") + settings;
        return false;
    }
    m_panel.setProcessEnvironment(sessionEnvironment());
    m_panel.setStandardOutputFile(QProcess::nullDevice());
    const QString log = m_home.filePath(QStringLiteral("xfce4-panel.log"));
    m_panel.setStandardErrorFile(log);
    m_panel.start(QStringLiteral("xfce4-panel"), {});
    if (!m_panel.waitForStarted(5000)) {
        m_error = QStringLiteral("xfce4-panel did not start: ") + m_panel.errorString();
        return false;
    }
    // The tray, a plug-in in a process of its own, registers the watcher
    // and, as its host, tells the watcher so.
    const auto hosting = [this] {
        // The watcher's property is read over the session bus; the reply contains "true" once a
        // host has registered. A failed call gives empty text and counts as not yet.
        return callBus(QStringLiteral("org.kde.StatusNotifierWatcher"),
                       QStringLiteral("/StatusNotifierWatcher"),
                       QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                       {QStringLiteral("org.kde.StatusNotifierWatcher"),
                        QStringLiteral("IsStatusNotifierHostRegistered")})
            .contains(QStringLiteral("true"));
    };
    const auto ended = [this] {
        return m_panel.state() == QProcess::NotRunning || m_panel.waitForFinished(0);
    };
    // The panel gets up to 30 seconds to register its tray host, and the wait stops early if the
    // panel exits.
    waitFor([&] { return ended() || hosting(); }, 30000);
    if (!ended() && hosting())
        return true;
    m_error =
        QStringLiteral("xfce4-panel hosts no StatusNotifierItems on %1: %2").arg(m_display, readLog(log));
    return false;
}

QProcessEnvironment Desktop::environment() const
{
    // The environment starts empty, not copied from the test's own, so the outer session's DISPLAY
    // or bus never leaks in. Only PATH, the locale and the sanitizer options are carried over.
    QProcessEnvironment env;
    const QProcessEnvironment mine = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"PATH", "LANG", "LC_ALL", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        const QString key = QLatin1String(name);
        if (mine.contains(key))
            env.insert(key, mine.value(key));
    }
    // This is set even when it is empty, which is the case before startServer has succeeded.
    env.insert(QStringLiteral("DISPLAY"), m_display);
    if (!m_busAddress.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    return env;
}

QString Desktop::run(const QString &program, const QStringList &arguments) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(program, arguments);
    // A tool that does not start, does not finish in 15 seconds, crashes or exits with a nonzero
    // code gives empty text. Callers cannot tell that apart from empty output.
    if (!tool.waitForFinished(kToolTimeoutMs) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        // The tool is killed and waited for, so none outlives the call.
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

XWindow Desktop::describe(const QString &id) const
{
    // describe makes two tool runs, xprop for the title and types and xwininfo for the map state
    // and size. A property that is missing leaves an empty string or 0.
    XWindow window;
    window.id = id;
    const QString properties =
        run(QStringLiteral("xprop"),
            {QStringLiteral("-id"), id, QStringLiteral("WM_NAME"), QStringLiteral("_NET_WM_WINDOW_TYPE")});
    // For example, the line WM_NAME(UTF8_STRING) = "TaskBar" captures TaskBar, whatever the type
    // in parentheses is. The multiline option makes ^ and $ match at each line.
    static const QRegularExpression title(QStringLiteral(R"re(^WM_NAME\([^)]*\) = "(.*)"$)re"),
                                          QRegularExpression::MultilineOption);
    window.title = title.match(properties).captured(1);
    static const QRegularExpression types(QStringLiteral(R"(^_NET_WM_WINDOW_TYPE\(ATOM\) = (.*)$)"),
                                          QRegularExpression::MultilineOption);
    // A value of two atoms separated by ", " gives two entries, and a property that is absent
    // gives an empty list.
    window.types = types.match(properties).captured(1).split(QStringLiteral(", "), Qt::SkipEmptyParts);

    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    window.viewable = info.contains(QStringLiteral("Map State: IsViewable"));
    static const QRegularExpression width(QStringLiteral(R"(Width: (\d+))"));
    static const QRegularExpression height(QStringLiteral(R"(Height: (\d+))"));
    // When a field does not match, the captured text is empty and toInt gives 0.
    window.width = width.match(info).captured(1).toInt();
    window.height = height.match(info).captured(1).toInt();
    return window;
}

QList<XWindow> Desktop::search(const QStringList &criteria) const
{
    // xdotool prints one window id a line; a failed run gives empty text and so no windows.
    const QString ids = run(QStringLiteral("xdotool"), QStringList{QStringLiteral("search")} + criteria);
    QList<XWindow> windows;
    for (const QString &id : ids.split(u'\n', Qt::SkipEmptyParts))
        windows.append(describe(id));
    return windows;
}

QList<XWindow> Desktop::windowsOf(qint64 pid) const
{
    // An empty pattern matches every window, with or without a name.
    return search({QStringLiteral("--all"), QStringLiteral("--pid"), QString::number(pid),
                   QStringLiteral("--name"), QString()});
}

QList<XWindow> Desktop::namedWindows() const
{
    // The name pattern "." needs at least one character, so windows without a name are left out.
    return search({QStringLiteral("--name"), QStringLiteral(".")});
}

QStringList Desktop::states(const QString &window) const
{
    const QString property =
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE")});
    const qsizetype equals = property.indexOf(u'=');
    // Output without '=' means the property holds nothing readable, which gives no states.
    if (equals < 0)
        return {};
    return property.mid(equals + 1).trimmed().split(QStringLiteral(", "), Qt::SkipEmptyParts);
}

QRect Desktop::geometry(const QString &window) const
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    const auto value = [&info](const char *name) {
        // The pattern allows a minus sign, so "Absolute upper-left X:  -5" gives -5 for a window
        // partly off screen.
        const QRegularExpression field(QLatin1String(name) + QStringLiteral(R"(:\s+(-?\d+))"));
        return field.match(info).captured(1).toInt();
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")};
}

QStringList Desktop::stacking() const
{
    const QString property =
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QStringList ids;
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-f]+"));
    // xprop lists the ids in hex and they are converted to decimal to match xdotool's ids; for
    // example, 0x1a00003 becomes 27262979.
    for (const QRegularExpressionMatch &id : hex.globalMatch(property))
        ids.append(QString::number(id.captured().toULongLong(nullptr, 16)));
    return ids;
}

QString Desktop::focused() const
{
    // trimmed() removes the trailing newline, leaving the decimal id or empty text.
    return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed();
}

void Desktop::activate(const QString &window) const
{
    // --sync makes xdotool wait until the window is active before it returns.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
}

void Desktop::keys(const QString &window, const QStringList &keys) const
{
    // With an empty window, the keys go to whatever window has focus.
    if (!window.isEmpty())
        activate(window);
    run(QStringLiteral("xdotool"),
        QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")} + keys);
}

void Desktop::type(const QString &window, const QString &text) const
{
    activate(window);
    run(QStringLiteral("xdotool"),
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

void Desktop::click(const QString &window, int button) const
{
    const XWindow target = describe(window);
    // The click lands in the middle in window coordinates; a 400x300 window is clicked at (200,
    // 150).
    clickAt(window, {target.width / 2, target.height / 2}, button);
}

void Desktop::clickAt(const QString &window, const QPoint &point, int button) const
{
    // --window makes the point relative to the window, and the click is chained in the same
    // xdotool run.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(point.x()),
         QString::number(point.y()), QStringLiteral("click"), QString::number(button)});
}

void Desktop::minimise(const QString &window) const
{
    run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), window});
}

void Desktop::screenshot(const QString &path) const
{
    // ImageMagick's import writes the whole root window to the given path.
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
}

// This returns the reply as gdbus prints it, or empty text when the call fails.
QString Desktop::callBus(const QString &service, const QString &object, const QString &method,
                         const QStringList &arguments) const
{
    // gdbus gives up on a call before run() gives up on gdbus.
    return run(QStringLiteral("gdbus"),
               QStringList{QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--timeout"),
                           QStringLiteral("10"), QStringLiteral("--dest"), service,
                           QStringLiteral("--object-path"), object, QStringLiteral("--method"), method} +
                   arguments);
}

} // namespace kestrix::test
