/*
 * Runs a headless sway session through session.sh and drives it from outside. The constructor
 * starts the script, waits for it to write session.env, and loads that file's variables and its
 * owner as the session's user. It then connects the rfb.py input process to wayvnc and, if asked,
 * waits for the tray watcher. Later queries go through run(), which launches swaymsg, gdbus or
 * grim with that environment and, under root, as that user via prepare(). BusMonitor reuses
 * prepare() and the work folder, and the destructor closes input before asking sway to exit.
 */
#include "wayland/WaylandSession.h"

#include "support/DnsServer.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrix::test {

namespace {

// Upper bound for one tool run and for one input reply, so a hung swaymsg, gdbus or rfb.py fails
// after 20 s instead of blocking the test.
constexpr int kToolTimeoutMs = 20000;

// A TCP port on 127.0.0.1 where nothing listens (free at the time of the call).
quint16 unusedTcpPort()
{
    const int fd = bindLoopback(SOCK_STREAM, 0);
    const quint16 port = boundPort(fd);
    ::close(fd);
    return port;
}

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Empty when the file cannot be opened, so callers can paste the result into error messages
    // unchecked; trimming drops the trailing newlines of logs.
    return QString::fromLocal8Bit(file.readAll()).trimmed();
}

// SIGTERM first, then SIGKILL once graceMs has passed; the last wait collects the killed child.
void stop(QProcess &process, int graceMs = 5000)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

// The condition is checked before any sleep and the timeout only after a failed check, so it runs
// at least once even with timeoutMs 0. A slow condition can push the total past timeoutMs.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

WaylandSession::WaylandSession(Tray tray)
    : m_root(QDir::tempPath() + QStringLiteral("/kestrix-wayland-XXXXXX"))
{
    // start() sets a reason on most failures, but exit code 77 with an empty session.err leaves
    // m_skipReason empty; this message keeps isReady() false in that case.
    if (!start(tray) && m_error.isEmpty() && m_skipReason.isEmpty())
        m_error = QStringLiteral("the session did not start");
}

WaylandSession::~WaylandSession()
{
    // Closing stdin asks rfb.py to end by itself; it is only stopped by force after 5 s.
    if (m_input.state() != QProcess::NotRunning) {
        m_input.closeWriteChannel();
        if (!m_input.waitForFinished(5000))
            stop(m_input);
    }
    if (m_session.state() == QProcess::NotRunning)
        return;
    // sway ends its clients with it; the script then ends by itself.
    run(QStringLiteral("swaymsg"), {QStringLiteral("exit")});
    if (m_session.waitForFinished(15000))
        return;
    // The script leads a process group of its own (see start()).
    const pid_t group = pid_t(m_session.processId());
    ::kill(-group, SIGTERM);
    if (!m_session.waitForFinished(5000)) {
        ::kill(-group, SIGKILL);
        m_session.waitForFinished();
    }
}

bool WaylandSession::start(Tray tray)
{
    if (!m_root.isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_root.errorString();
        return false;
    }
    // The session's user must reach its folders inside.
    QFile::setPermissions(m_root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                             QFile::ExeOther);
    // This folder receives session.env and the sway, wayvnc and waybar logs that the error
    // messages quote.
    const QString dir = m_root.filePath(QStringLiteral("session"));
    // The one port is handed to both session.sh and rfb.py, so wayvnc and the input side agree.
    m_vncPort = unusedTcpPort();
    QStringList arguments;
    if (tray == Tray::None)
        arguments << QStringLiteral("--no-tray");
    // Argument order is the optional --no-tray, then the folder, then the port.
    arguments << dir << QString::number(m_vncPort);
    m_session.setProgram(QStringLiteral(KESTRIX_WAYLAND_TOOLS "/session.sh"));
    m_session.setArguments(arguments);
    m_session.setStandardOutputFile(m_root.filePath(QStringLiteral("session.out")));
    m_session.setStandardErrorFile(m_root.filePath(QStringLiteral("session.err")));
    // A process group of its own, for the end to find whatever is left.
    m_session.setChildProcessModifier([] { ::setsid(); });
    m_session.start();
    if (!m_session.waitForStarted(10000)) {
        m_error = QStringLiteral("session.sh did not start: ") + m_session.errorString();
        return false;
    }

    const QString envFile = dir + QStringLiteral("/session.env");
    // waitForFinished(0) lets QProcess notice an exit that nobody waited for, which state() alone
    // could miss.
    const auto ended = [this] {
        return m_session.state() == QProcess::NotRunning || m_session.waitForFinished(0);
    };
    // The result is ignored; the file check below decides. An early exit of the script cuts the 60
    // s wait short.
    waitUntil([&] { return ended() || QFile::exists(envFile); }, 60000);
    if (!QFile::exists(envFile)) {
        const QString said = readText(m_root.filePath(QStringLiteral("session.err")));
        // Only an ended script with exit code 77 counts as a skip, with its stderr as the reason;
        // anything else is an error quoting sway.log.
        if (ended() && m_session.exitCode() == 77) {
            m_skipReason = said;
        } else {
            m_error = QStringLiteral("sway did not come up (session.sh: %1)\nsway.log:\n%2")
                          .arg(said, readText(dir + QStringLiteral("/sway.log")));
        }
        return false;
    }

    // The env file's owner becomes the session's user. With a root owner, or a failed stat leaving
    // the zeroed struct, both ids stay 0, which turns giveToUser and prepare into no-ops.
    struct stat owner = {};
    ::stat(QFile::encodeName(envFile).constData(), &owner);
    m_uid = owner.st_uid;
    m_gid = owner.st_gid;
    QFile env(envFile);
    env.open(QIODevice::ReadOnly);
    // Each line is split at its first '=', so a value may contain '='; lines without '=' or
    // starting with one are skipped. For example "WAYLAND_DISPLAY=wayland-1" gives that key and
    // value. m_environment starts empty, so tools see only these variables.
    for (const QByteArray &line : env.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            m_environment.insert(QString::fromLocal8Bit(line.left(equals)),
                                 QString::fromLocal8Bit(line.mid(equals + 1)));
    }
    // Created by the caller, then handed over so the session's user can write in it.
    QDir().mkpath(workDir());
    giveToUser(workDir());

    if (!connectInput()) {
        m_error = QStringLiteral("wayvnc took no input on 127.0.0.1:%1: %2")
                      .arg(m_vncPort)
                      .arg(readText(dir + QStringLiteral("/wayvnc.log")));
        return false;
    }
    // Uses waitUntil's default 30 s.
    if (tray == Tray::Waybar && !waitUntil([this] { return hasTrayWatcher(); })) {
        m_error = QStringLiteral("waybar's tray did not come on the bus: ") +
                  readText(dir + QStringLiteral("/waybar.log"));
        return false;
    }
    return true;
}

// Does nothing unless the caller is root and the session user is not. lchown changes symlinks
// themselves rather than their targets, and the walk covers hidden and system entries at every
// depth.
void WaylandSession::giveToUser(const QString &path) const
{
    if (::geteuid() != 0 || m_uid == 0)
        return;
    ::lchown(QFile::encodeName(path).constData(), m_uid, m_gid);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ::lchown(QFile::encodeName(it.next()).constData(), m_uid, m_gid);
}

// The environment is set in every case; the user switch only applies under root.
void WaylandSession::prepare(QProcess &process, const QProcessEnvironment &env) const
{
    process.setProcessEnvironment(env);
    if (::geteuid() != 0 || m_uid == 0)
        return;
    // Copied so the modifier, which runs in the forked child, holds plain values rather than this.
    const uid_t uid = m_uid;
    const gid_t gid = m_gid;
    process.setChildProcessModifier([uid, gid] {
        // setgroups and setgid need the privileges that setuid drops, so setuid comes last. Any
        // failure ends the child with 126 before the program runs.
        if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(126);
    });
}

QByteArray WaylandSession::run(const QString &program, const QStringList &arguments) const
{
    QProcess tool;
    prepare(tool, m_environment);
    tool.start(program, arguments);
    // A failed start, a timeout, a crash or a nonzero exit all give a null array, so callers read
    // empty output as failure; stderr is never read.
    if (!tool.waitForFinished(kToolTimeoutMs) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    return tool.readAllStandardOutput();
}

QList<SwayWindow> WaylandSession::windows() const
{
    const QJsonDocument tree =
        QJsonDocument::fromJson(run(QStringLiteral("swaymsg"), {QStringLiteral("--raw"), QStringLiteral("-t"),
                                                                QStringLiteral("get_tree")}));
    QList<SwayWindow> found;
    // A std::function rather than auto so the lambda can call itself.
    const std::function<void(const QJsonObject &)> walk = [&](const QJsonObject &node) {
        const QString type = node.value(QStringLiteral("type")).toString();
        // Only con and floating_con nodes that carry a pid become windows. Every node is still
        // walked through both nodes and floating_nodes, so windows inside split containers and on
        // any workspace are found.
        if (node.contains(QStringLiteral("pid")) && (type == u"con" || type == u"floating_con")) {
            const QJsonObject rect = node.value(QStringLiteral("rect")).toObject();
            SwayWindow window;
            window.pid = node.value(QStringLiteral("pid")).toInteger();
            window.appId = node.value(QStringLiteral("app_id")).toString();
            window.title = node.value(QStringLiteral("name")).toString();
            window.visible = node.value(QStringLiteral("visible")).toBool();
            window.focused = node.value(QStringLiteral("focused")).toBool();
            window.floating = type == u"floating_con";
            window.rect = QRect(
                rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
                rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt());
            window.border = node.value(QStringLiteral("border")).toString();
            found.append(window);
        }
        for (const char *children : {"nodes", "floating_nodes"}) {
            for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
                walk(child.toObject());
        }
    };
    // If swaymsg failed, fromJson gives an empty object with no children and the list stays empty.
    walk(tree.object());
    return found;
}

QList<TrayItem> WaylandSession::trayItems() const
{
    const QString registered = QString::fromLocal8Bit(run(
        QStringLiteral("gdbus"),
        {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
         QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("--object-path"),
         QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("--method"),
         QStringLiteral("org.freedesktop.DBus.Properties.Get"),
         QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("RegisteredStatusNotifierItems")}));
    // (<[':1.8/StatusNotifierItem']>,): a bus name, with the item's path after
    // it, or the bus name alone for the usual path.
    QList<TrayItem> items;
    static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    for (const QRegularExpressionMatch &match : quoted.globalMatch(registered)) {
        const QString entry = match.captured(1);
        // ":1.9/org/ayatana/Item" gives service ":1.9" and path "/org/ayatana/Item"; mid keeps the
        // slash.
        const qsizetype slash = entry.indexOf(u'/');
        if (slash < 0)
            items.append({entry, QStringLiteral("/StatusNotifierItem")});
        else
            items.append({entry.left(slash), entry.mid(slash)});
    }
    return items;
}

bool WaylandSession::hasTrayWatcher() const
{
    // gdbus prints "(true,)" or "(false,)"; a failed call returns empty and reads as false.
    return run(QStringLiteral("gdbus"),
               {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("--object-path"),
                QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
                QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                QStringLiteral("org.kde.StatusNotifierWatcher")})
        .contains("true");
}

qint64 WaylandSession::pidOnBus(const QString &service) const
{
    const QString answer = QString::fromLocal8Bit(
        run(QStringLiteral("gdbus"),
            {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
             QStringLiteral("org.freedesktop.DBus"), QStringLiteral("--object-path"),
             QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
             QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"), service}));
    static const QRegularExpression number(QStringLiteral(R"(uint32 (\d+))"));
    // Matches output such as "(uint32 4321,)". When the call fails, nothing is captured and the
    // empty string converts to 0.
    return number.match(answer).captured(1).toLongLong();
}

QString WaylandSession::menuLayout(const TrayItem &item) const
{
    const QString property = QString::fromLocal8Bit(
        run(QStringLiteral("gdbus"),
            {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), item.service,
             QStringLiteral("--object-path"), item.path, QStringLiteral("--method"),
             QStringLiteral("org.freedesktop.DBus.Properties.Get"),
             QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu")}));
    // The first call reads the item's Menu property to learn the menu's object path; the second
    // asks that object for its layout.
    static const QRegularExpression objectPath(QStringLiteral("objectpath '([^']*)'"));
    const QString menu = objectPath.match(property).captured(1);
    // Qt names this path for an item without a menu.
    if (menu.isEmpty() || menu == u"/NO_DBUSMENU")
        return {};
    // GetLayout with parent 0 and depth -1 returns the whole tree; "@as []" requests every
    // property. "--" stops gdbus reading -1 as an option.
    return QString::fromLocal8Bit(
        run(QStringLiteral("gdbus"),
            {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), item.service,
             QStringLiteral("--object-path"), menu, QStringLiteral("--method"),
             QStringLiteral("com.canonical.dbusmenu.GetLayout"), QStringLiteral("--"), QStringLiteral("0"),
             QStringLiteral("-1"), QStringLiteral("@as []")}));
}

QByteArray WaylandSession::screenshot(const QRect &region) const
{
    QStringList arguments;
    // A region of x 10, y 20, 300 by 200 becomes -g "10,20 300x200".
    if (!region.isEmpty()) {
        arguments << QStringLiteral("-g")
                  << QStringLiteral("%1,%2 %3x%4")
                         .arg(region.x())
                         .arg(region.y())
                         .arg(region.width())
                         .arg(region.height());
    }
    // "-" makes grim write the PNG to stdout, which run() returns.
    return run(QStringLiteral("grim"), arguments << QStringLiteral("-"));
}

bool WaylandSession::saveScreenshot(const QString &path) const
{
    const QByteArray png = screenshot();
    QFile file(path);
    // False on an empty capture, an unopenable file or a short write.
    return !png.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(png) == png.size();
}

bool WaylandSession::connectInput()
{
    // wayvnc listens a moment after sway has started it: try until it takes
    // a first command, the pointer out of the way in the bottom-right corner.
    return waitUntil([this] {
        // Each attempt starts a fresh rfb.py, since a failed connection may have ended the last
        // one; stop() does nothing when it is not running.
        stop(m_input);
        m_input.start(QStringLiteral(KESTRIX_PYTHON3),
                      {QStringLiteral(KESTRIX_WAYLAND_TOOLS "/rfb.py"), QStringLiteral("127.0.0.1"),
                       QString::number(m_vncPort)});
        if (m_input.waitForStarted(5000) && input(QStringLiteral("move 1020 760")))
            return true;
        // Together with waitUntil's 50 ms, attempts are about a quarter second apart, for its
        // default 30 s.
        QThread::msleep(200);
        return false;
    });
}

// One command line goes out and one reply line comes back; only "ok" counts as success.
bool WaylandSession::input(const QString &command)
{
    if (m_input.state() != QProcess::Running)
        return false;
    m_input.write(command.toUtf8() + '\n');
    QElapsedTimer clock;
    clock.start();
    while (!m_input.canReadLine()) {
        // Gives up after 20 s, or at once if rfb.py has ended, checking in 200 ms slices.
        if (clock.elapsed() > kToolTimeoutMs || m_input.state() != QProcess::Running)
            return false;
        m_input.waitForReadyRead(200);
    }
    return m_input.readLine().trimmed() == "ok";
}

bool WaylandSession::click(const QPoint &where, int button)
{
    // Sent as "click x y button", for example "click 40 12 1".
    return input(QStringLiteral("click %1 %2 %3").arg(where.x()).arg(where.y()).arg(button));
}

bool WaylandSession::moveTo(const QPoint &where)
{
    return input(QStringLiteral("move %1 %2").arg(where.x()).arg(where.y()));
}

bool WaylandSession::keys(const QStringList &keys)
{
    // {"alt+y", "Return"} is sent as "key alt+y Return".
    return input(QStringLiteral("key ") + keys.join(u' '));
}

bool WaylandSession::type(const QString &text)
{
    return input(QStringLiteral("type ") + text);
}

BusMonitor::BusMonitor(const WaylandSession &session, const QStringList &rules)
{
    // QTemporaryFile only reserves a unique name in the work folder. Auto-remove is off so the
    // file outlives this object, and the destructor deletes it.
    QTemporaryFile log(session.workDir() + QStringLiteral("/bus-monitor-XXXXXX.log"));
    log.setAutoRemove(false);
    log.open();
    m_log = log.fileName();
    session.prepare(m_process, session.environment());
    m_process.setStandardOutputFile(m_log);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("dbus-monitor"), QStringList{QStringLiteral("--session")} + rules);
    // The result is not checked; callers poll isListening() to know when the monitor is ready.
    m_process.waitForStarted(5000);
}

BusMonitor::~BusMonitor()
{
    stop(m_process);
    QFile::remove(m_log);
}

bool BusMonitor::isListening() const
{
    // Turned into a monitor, it is told that it lost its own name.
    return text().contains(QStringLiteral("member=NameLost"));
}

QString BusMonitor::text() const
{
    // Rereads the whole log on every call, so repeated calls see everything printed since start.
    return readText(m_log);
}

} // namespace kestrix::test
