#include "base/platform/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <algorithm>

namespace kestrix {

namespace {

const QString kSocketName = QStringLiteral("kestrix.socket");
// A request is one line: the token, or nothing. Tokens are short printable
// strings; anything longer or stranger is not passed on to the window system.
constexpr qsizetype kLongestToken = 512;
constexpr int kWaitMs = 1000;

bool isPlainToken(const QByteArray &token)
{
    return token.size() <= kLongestToken &&
           std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

} // namespace

SingleInstance::SingleInstance(QString lockDir)
{
    if (lockDir.isEmpty())
        lockDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (lockDir.isEmpty())
        lockDir = QDir::tempPath();
    QDir().mkpath(lockDir);
    m_dir = lockDir;

    m_lock = std::make_unique<QLockFile>(QDir(lockDir).filePath(QStringLiteral("kestrix.lock")));
    // The lock is held for the whole session and never refreshed, so it must
    // not go stale by age: where the file system has no flock to back it up, a
    // running Kestrix would lose it after the default 30 s. A lock whose
    // process is gone is still taken over, by the PID check.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryLock()
{
    return m_lock->tryLock(0);
}

void SingleInstance::acceptShowRequests()
{
    if (m_server)
        return;
    const QString path = QDir(m_dir).filePath(kSocketName);
    // Whoever held the lock before is gone, and its socket with it.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path))
        return; // a second start then only says that Kestrix runs
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readRequest);
}

void SingleInstance::readRequest()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kLongestToken + 1)
                    socket->abort();
                return;
            }
            QByteArray token = socket->readLine(kLongestToken + 2).trimmed();
            emit showRequested(isPlainToken(token) ? token : QByteArray());
            // The window has asked to come to the front: the second start's
            // box, shown after this answer, comes above it.
            socket->write("shown\n");
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::askRunningToShow(const QByteArray &activationToken)
{
    QLocalSocket socket;
    socket.connectToServer(QDir(m_dir).filePath(kSocketName));
    if (!socket.waitForConnected(kWaitMs))
        return false;
    socket.write((isPlainToken(activationToken) ? activationToken : QByteArray()) + '\n');
    // Waits for the running window's answer, so that what this start shows
    // next comes above it. A window busy in a long step answers late: the
    // request still counts.
    if (!socket.waitForBytesWritten(kWaitMs))
        return false;
    socket.waitForReadyRead(kWaitMs);
    return true;
}

QByteArray SingleInstance::activationToken()
{
    const QByteArray wayland = qgetenv("XDG_ACTIVATION_TOKEN");
    return wayland.isEmpty() ? qgetenv("DESKTOP_STARTUP_ID") : wayland;
}

} // namespace kestrix
