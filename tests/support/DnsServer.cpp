#include "support/DnsServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrix::test {

namespace {

int bindLoopback(int type, quint16 port)
{
    const int fd = socket(AF_INET, type, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

quint16 boundPort(int fd)
{
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    return ntohs(address.sin_port);
}

// One A query for `name`, sent straight to the server; true when any answer
// comes back within the wait. Used only to see that dnsmasq is serving.
bool answersQuery(quint16 port, const QByteArray &name, int waitMs)
{
    QByteArray query = QByteArray::fromHex("123401000001000000000000");
    for (const QByteArray &label : name.split('.')) {
        query.append(char(label.size()));
        query.append(label);
    }
    query.append(QByteArray::fromHex("0000010001"));

    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    sendto(fd, query.constData(), size_t(query.size()), 0, reinterpret_cast<sockaddr *>(&address),
           sizeof address);
    pollfd wait = {fd, POLLIN, 0};
    bool answered = false;
    if (poll(&wait, 1, waitMs) == 1) {
        char reply[512];
        answered = recv(fd, reply, sizeof reply, 0) > 0;
    }
    close(fd);
    return answered;
}

} // namespace

quint16 unusedPort()
{
    const int fd = bindLoopback(SOCK_DGRAM, 0);
    const quint16 port = boundPort(fd);
    close(fd);
    return port;
}

DnsServer::DnsServer(const QStringList &config)
{
    // Another process may take a free port before dnsmasq binds it; try a few.
    for (int attempt = 0; attempt < 5 && m_port == 0; ++attempt) {
        if (tryStart(config, unusedPort()))
            return;
    }
}

bool DnsServer::tryStart(const QStringList &config, quint16 port)
{
    const QString confPath = m_dir.filePath(QStringLiteral("dnsmasq.conf"));
    QFile conf(confPath);
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = conf.errorString();
        return false;
    }
    conf.write(config.join(u'\n').toUtf8() + '\n');
    conf.close();

    const QStringList arguments = {
        QStringLiteral("--keep-in-foreground"),
        QStringLiteral("--conf-file=") + confPath,
        QStringLiteral("--port=") + QString::number(port),
        QStringLiteral("--listen-address=127.0.0.1"),
        QStringLiteral("--bind-interfaces"),
        QStringLiteral("--no-resolv"),
        QStringLiteral("--no-hosts"),
        QStringLiteral("--no-poll"),
        QStringLiteral("--pid-file"),
        QStringLiteral("--local=/example.org/"),
        QStringLiteral("--local=/in-addr.arpa/"),
        QStringLiteral("--local=/ip6.arpa/"),
        QStringLiteral("--cache-size=0"),
    };
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // dnsmasq lives in /usr/sbin, which a desktop user's PATH may not hold.
    QString program = QStandardPaths::findExecutable(QStringLiteral("dnsmasq"));
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("dnsmasq"),
                                                 {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    m_process.start(program.isEmpty() ? QStringLiteral("dnsmasq") : program, arguments);
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("dnsmasq did not start: ") + m_process.errorString();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        if (m_process.state() != QProcess::Running) {
            m_error = QString::fromLocal8Bit(m_process.readAll());
            return false;
        }
        if (answersQuery(port, "ready.example.org", 100)) {
            m_port = port;
            return true;
        }
    }
    m_error = QStringLiteral("dnsmasq did not answer on port %1").arg(port);
    m_process.kill();
    m_process.waitForFinished();
    return false;
}

DnsServer::~DnsServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
}

QString DnsServer::serverList() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

SilentServer::SilentServer() : m_fd(bindLoopback(SOCK_DGRAM, 0)), m_port(boundPort(m_fd)) {}

SilentServer::~SilentServer()
{
    close(m_fd);
}

QString SilentServer::serverList() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

} // namespace kestrix::test
