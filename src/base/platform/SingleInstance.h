#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace kestrix {

// One running Kestrix per user: a lock file `kestrix.lock` in the user's
// runtime directory. A lock left behind by a crashed process is taken over.
//
// Beside the lock, the running window listens on a socket `kestrix.socket`,
// which only its user can reach, so that a second start can bring it to the
// front. The second start hands over the activation token its launcher gave
// it: on Wayland a window comes to the front only with such a token.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // `lockDir` defaults to QStandardPaths::RuntimeLocation.
    explicit SingleInstance(QString lockDir = {});
    ~SingleInstance() override;

    // True when this process now holds the lock (false: another instance runs).
    bool tryLock();

    // Once the lock is held: a second start's request comes as showRequested.
    void acceptShowRequests();
    // From a second start: asks the running instance to come to the front.
    // False when it could not be reached.
    bool askRunningToShow(const QByteArray &activationToken);
    // This launch's activation token, as the launcher left it in the
    // environment (Wayland's, or X11's startup notification).
    static QByteArray activationToken();

signals:
    // `activationToken` is empty, or a short line of printable characters.
    void showRequested(const QByteArray &activationToken);

private:
    void readRequest();

    QString m_dir;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace kestrix
