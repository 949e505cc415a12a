#include "e2e/Desktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

namespace kestrix::test {

namespace {

constexpr int kToolTimeoutMs = 15000;

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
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
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

Desktop::Desktop()
{
    // Now and then a display Xvfb has just announced turns away its first
    // client (icewm says it cannot open it). Such a desktop is taken down
    // and made afresh.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_error.clear();
        if (startServer() && startWindowManager())
            return;
        stop(m_windowManager);
        stop(m_server);
    }
}

Desktop::~Desktop()
{
    stop(m_windowManager);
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
    QElapsedTimer clock;
    clock.start();
    while (!m_server.canReadLine() && clock.elapsed() < 20000)
        m_server.waitForReadyRead(500);
    const QString number = QString::fromLatin1(m_server.readLine()).trimmed();
    if (number.isEmpty()) {
        m_error = QStringLiteral("Xvfb gave no display: ") +
                  QString::fromLocal8Bit(m_server.readAllStandardError());
        return false;
    }
    m_display = u':' + number;
    return true;
}

bool Desktop::startWindowManager()
{
    // icewm reads and writes its preferences under HOME: give it its own.
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("HOME"), m_home.path());
    m_windowManager.setProcessEnvironment(env);
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    const QString log = m_home.filePath(QStringLiteral("icewm.log"));
    m_windowManager.setStandardErrorFile(log);
    m_windowManager.start(QStringLiteral("icewm"), {});
    if (!m_windowManager.waitForStarted(5000)) {
        m_error = QStringLiteral("icewm did not start: ") + m_windowManager.errorString();
        return false;
    }
    // The task bar, and with it the tray, is the last thing icewm puts up.
    const auto taskBarUp = [this] {
        const QList<XWindow> windows = namedWindows();
        return std::any_of(windows.begin(), windows.end(),
                           [](const XWindow &w) { return w.title == u"TaskBar" && w.viewable; });
    };
    // The test waits without an event loop, so the exit is polled for.
    const auto ended = [this] {
        return m_windowManager.state() == QProcess::NotRunning || m_windowManager.waitForFinished(0);
    };
    waitFor([&] { return ended() || taskBarUp(); });
    if (!ended() && taskBarUp())
        return true;
    QFile said(log);
    said.open(QIODevice::ReadOnly);
    m_error = QStringLiteral("icewm put up no task bar on %1: %2")
                  .arg(m_display, QString::fromLocal8Bit(said.readAll()).trimmed());
    return false;
}

QProcessEnvironment Desktop::environment() const
{
    QProcessEnvironment env;
    const QProcessEnvironment mine = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"PATH", "LANG", "LC_ALL", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        const QString key = QLatin1String(name);
        if (mine.contains(key))
            env.insert(key, mine.value(key));
    }
    env.insert(QStringLiteral("DISPLAY"), m_display);
    return env;
}

QString Desktop::run(const QString &program, const QStringList &arguments) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    tool.start(program, arguments);
    if (!tool.waitForFinished(kToolTimeoutMs) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

XWindow Desktop::describe(const QString &id) const
{
    XWindow window;
    window.id = id;
    const QString properties =
        run(QStringLiteral("xprop"),
            {QStringLiteral("-id"), id, QStringLiteral("WM_NAME"), QStringLiteral("_NET_WM_WINDOW_TYPE")});
    static const QRegularExpression title(QStringLiteral(R"re(^WM_NAME\([^)]*\) = "(.*)"$)re"),
                                          QRegularExpression::MultilineOption);
    window.title = title.match(properties).captured(1);
    static const QRegularExpression types(QStringLiteral(R"(^_NET_WM_WINDOW_TYPE\(ATOM\) = (.*)$)"),
                                          QRegularExpression::MultilineOption);
    window.types = types.match(properties).captured(1).split(QStringLiteral(", "), Qt::SkipEmptyParts);

    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    window.viewable = info.contains(QStringLiteral("Map State: IsViewable"));
    static const QRegularExpression width(QStringLiteral(R"(Width: (\d+))"));
    static const QRegularExpression height(QStringLiteral(R"(Height: (\d+))"));
    window.width = width.match(info).captured(1).toInt();
    window.height = height.match(info).captured(1).toInt();
    return window;
}

QList<XWindow> Desktop::search(const QStringList &criteria) const
{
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
    return search({QStringLiteral("--name"), QStringLiteral(".")});
}

QStringList Desktop::states(const QString &window) const
{
    const QString property =
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE")});
    const qsizetype equals = property.indexOf(u'=');
    if (equals < 0)
        return {};
    return property.mid(equals + 1).trimmed().split(QStringLiteral(", "), Qt::SkipEmptyParts);
}

QRect Desktop::geometry(const QString &window) const
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    const auto value = [&info](const char *name) {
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
    for (const QRegularExpressionMatch &id : hex.globalMatch(property))
        ids.append(QString::number(id.captured().toULongLong(nullptr, 16)));
    return ids;
}

QString Desktop::focused() const
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed();
}

void Desktop::activate(const QString &window) const
{
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
}

void Desktop::keys(const QString &window, const QStringList &keys) const
{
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
    clickAt(window, {target.width / 2, target.height / 2}, button);
}

void Desktop::clickAt(const QString &window, const QPoint &point, int button) const
{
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
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
}

} // namespace kestrix::test
