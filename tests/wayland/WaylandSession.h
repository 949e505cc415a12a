#pragma once

#include <QByteArray>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <sys/types.h>

namespace kestrix::test {

// A program's window as sway's tree has it.
struct SwayWindow
{
    qint64 pid = 0;
    QString appId;
    QString title;
    bool visible = false;
    bool focused = false;
    // Floating rather than tiled: sway floats a window of a fixed size.
    bool floating = false;
    QRect rect;
    // What frames it: sway's "normal" (title bar), "pixel", "none", or "csd"
    // where the program draws its own or asked for none.
    QString border;

    bool isFramed() const { return border != u"none" && border != u"csd"; }
};

// An item of the tray, as the StatusNotifierWatcher lists it: a bus name and
// the path of the item's object there.
struct TrayItem
{
    QString service;
    QString path;
};

// A headless sway session (tests/wayland/session.sh) with its own session
// bus, waybar's tray when asked for, and wayvnc on 127.0.0.1, through which
// the pointer and the keyboard are driven (tests/wayland/rfb.py). Its state is
// read from outside: sway's tree with swaymsg, the bus with gdbus, the screen
// with grim. sway will not run as root: a root caller gets the session run by
// a system user of its own, and runs everything in the session as that user.
class WaylandSession
{
public:
    enum class Tray { Waybar, None };

    explicit WaylandSession(Tray tray);
    ~WaylandSession();
    WaylandSession(const WaylandSession &) = delete;
    WaylandSession &operator=(const WaylandSession &) = delete;

    bool isReady() const { return m_error.isEmpty() && m_skipReason.isEmpty(); }
    // Why there is no session: the machine cannot give one (skip), or it failed.
    QString skipReason() const { return m_skipReason; }
    QString error() const { return m_error; }

    // A folder of the session's own, where its user may read and write.
    QString workDir() const { return m_root.filePath(QStringLiteral("work")); }
    // Hands a file or a whole folder to the session's user.
    void giveToUser(const QString &path) const;
    // The environment of sway's own children.
    QProcessEnvironment environment() const { return m_environment; }
    // Makes `process` start as the session's user, with `env`.
    void prepare(QProcess &process, const QProcessEnvironment &env) const;

    // Runs a tool in the session; its standard output, or a null array when
    // it failed.
    QByteArray run(const QString &program, const QStringList &arguments) const;

    // The programs' windows in sway's tree, whatever their state.
    QList<SwayWindow> windows() const;
    // The tray items registered with the StatusNotifierWatcher; empty when
    // there is no watcher.
    QList<TrayItem> trayItems() const;
    bool hasTrayWatcher() const;
    // The process behind a bus name; 0 when it is not on the bus.
    qint64 pidOnBus(const QString &service) const;
    // GetLayout of the item's com.canonical.dbusmenu menu, as gdbus prints
    // it; empty when the item exports none.
    QString menuLayout(const TrayItem &item) const;

    // The screen as a PNG; the whole of it with an empty region.
    QByteArray screenshot(const QRect &region = {}) const;
    bool saveScreenshot(const QString &path) const;

    // Input as a person gives it, through wayvnc; false when it was not sent.
    bool click(const QPoint &where, int button = 1);
    bool moveTo(const QPoint &where);
    // xdotool-like names: "Escape", "Return", "alt+y".
    bool keys(const QStringList &keys);
    bool type(const QString &text);

private:
    bool start(Tray tray);
    bool connectInput();
    bool input(const QString &command);

    QTemporaryDir m_root;
    QProcess m_session;
    QProcess m_input;
    QProcessEnvironment m_environment;
    quint16 m_vncPort = 0;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    QString m_error;
    QString m_skipReason;
};

// dbus-monitor on the session's bus, as the session's user, for as long as
// the object lives: what the tray asks of a program's menu.
class BusMonitor
{
public:
    // `rules` are dbus-monitor match rules.
    BusMonitor(const WaylandSession &session, const QStringList &rules);
    ~BusMonitor();
    BusMonitor(const BusMonitor &) = delete;
    BusMonitor &operator=(const BusMonitor &) = delete;

    // True once the monitor is on the bus and sees what follows.
    bool isListening() const;
    // All it has printed so far.
    QString text() const;

private:
    QString m_log;
    QProcess m_process;
};

// Polls until `condition` holds; false when `timeoutMs` passed first.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 30000);

} // namespace kestrix::test
