#pragma once

#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace kestrix::test {

// A top-level window as the X server and the window manager see it.
struct XWindow
{
    QString id;
    QString title;     // WM_NAME
    QStringList types; // _NET_WM_WINDOW_TYPE, in the order given
    bool viewable = false;
    int width = 0;
    int height = 0;

    // A program's own window, as opposed to a menu, a splash or a tray icon.
    bool isNormal() const { return types == QStringList{QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL")}; }
    bool isDialog(const QString &caption) const
    {
        return title == caption && types.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG"));
    }
    bool isSplash() const { return types.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_SPLASH")); }
    // An icon embedded in the system tray is a window the manager must leave alone.
    bool isTrayIcon() const { return types.contains(QStringLiteral("_KDE_NET_WM_WINDOW_TYPE_OVERRIDE")); }
    // A pop-up menu: a window without a title that is none of the others.
    bool isMenu() const { return title.isEmpty() && !isTrayIcon() && !isSplash(); }
};

// Which panel holds the system tray.
enum class Tray {
    // icewm's task bar: the X tray, where an icon is a window embedded in it.
    IceWm,
    // Xfce's panel, on a session bus of the desktop's own: it hosts
    // StatusNotifierItems, and draws their menus from what they export.
    XfcePanel,
};

// A virtual X display (Xvfb) with the icewm window manager and a system
// tray, driven from outside with xdotool as a person would.
class Desktop
{
public:
    explicit Desktop(Tray tray = Tray::IceWm);
    ~Desktop();
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    bool isReady() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    // The environment programs on this display start from: only what a
    // desktop session would set, never the caller's display or session bus.
    QProcessEnvironment environment() const;

    // Runs an X tool on this display; its standard output, or a null string
    // when it failed (a window may have gone meanwhile).
    QString run(const QString &program, const QStringList &arguments) const;

    // The top-level windows of a process, found by the _NET_WM_PID it set.
    QList<XWindow> windowsOf(qint64 pid) const;
    // Every window that has a name, whoever made it.
    QList<XWindow> namedWindows() const;

    // The window's _NET_WM_STATE atoms, as the window manager keeps them.
    QStringList states(const QString &window) const;
    // Where the window's own area lies on the screen, frame left out.
    QRect geometry(const QString &window) const;
    // The program windows, lowest first, as the window manager stacks them.
    QStringList stacking() const;
    // The window that has the keyboard focus.
    QString focused() const;

    void activate(const QString &window) const;
    // Presses keys (xdotool names: "ctrl+Return", "alt+y") in the window;
    // with no window, wherever the keyboard goes now (an open menu has it).
    void keys(const QString &window, const QStringList &keys) const;
    void type(const QString &window, const QString &text) const;
    // Clicks a mouse button in the middle of the window.
    void click(const QString &window, int button) const;
    // Clicks a mouse button at a point of the window's own area, counted
    // from its top-left corner: for a control that has no window of its own.
    void clickAt(const QString &window, const QPoint &point, int button = 1) const;
    // Asks the window manager to minimise the window, as its title-bar button does.
    void minimise(const QString &window) const;
    // Saves a picture of the whole screen.
    void screenshot(const QString &path) const;

    // Calls a method on the desktop's session bus; the reply as gdbus
    // prints it, or a null string when the call failed.
    QString callBus(const QString &service, const QString &object, const QString &method,
                    const QStringList &arguments = {}) const;

private:
    // What the session bus and the panel start from: this desktop's home
    // and settings, never the caller's.
    QProcessEnvironment sessionEnvironment() const;
    bool startServer();
    bool startSessionBus();
    bool startWindowManager();
    bool startPanel();
    // Ends every process the desktop started, the last one first.
    void stopAll();
    XWindow describe(const QString &id) const;
    // The windows `xdotool search` finds with these criteria.
    QList<XWindow> search(const QStringList &criteria) const;

    Tray m_tray;
    QTemporaryDir m_home;
    QProcess m_server;
    QProcess m_bus;
    QProcess m_windowManager;
    QProcess m_panel;
    QString m_display;
    QString m_busAddress;
    QString m_error;
};

// Polls until `condition` holds; false when `timeoutMs` passed first.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 20000);

} // namespace kestrix::test
