#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

namespace kestrix::test {

// A socket of `type` bound to 127.0.0.1:`port` (0: any free port); -1 on failure.
int bindLoopback(int type, quint16 port);
// The port a bound socket has.
quint16 boundPort(int fd);

// A real dnsmasq on 127.0.0.1 at a free port, serving only what it is given:
// no upstream servers, no hosts file, nothing read from the machine's own
// configuration. Names under example.org that it does not know are NXDOMAIN.
class DnsServer
{
public:
    // `config` holds dnsmasq option lines without the leading "--",
    // e.g. "address=/one.example.org/192.0.2.1".
    explicit DnsServer(const QStringList &config);
    ~DnsServer();
    DnsServer(const DnsServer &) = delete;
    DnsServer &operator=(const DnsServer &) = delete;

    // False when dnsmasq could not be started; error() says why.
    bool isRunning() const { return m_port != 0; }
    QString error() const { return m_error; }
    quint16 port() const { return m_port; }
    // The resolver's DnsServers value that points at this server.
    QString serverList() const;
    // The names asked of this server so far, one per query in the order
    // they came (its own checks left out), as its query log has them. Waits
    // until the log has caught up.
    QStringList askedNames() const;

private:
    bool tryStart(const QStringList &config, quint16 port);

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};

// A UDP port on 127.0.0.1 that takes queries and never answers.
class SilentServer
{
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    quint16 port() const { return m_port; }
    QString serverList() const;

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// A UDP relay on 127.0.0.1 that holds each query for a set time before
// passing it on to a server on 127.0.0.1, and passes the answers straight
// back: a slow line in front of a test server. With `dropEvery` N, every Nth
// answer is lost on the way back; with `paceMs`, answers go back one at a
// time that far apart, queueing as on a line of little bandwidth.
class DelayingRelay
{
public:
    DelayingRelay(quint16 serverPort, int delayMs, int dropEvery = 0, int paceMs = 0);
    ~DelayingRelay();
    DelayingRelay(const DelayingRelay &) = delete;
    DelayingRelay &operator=(const DelayingRelay &) = delete;

    quint16 port() const { return m_port; }
    QString serverList() const;
    // The queries taken from the client so far, counted as they arrive,
    // before the hold.
    int queriesTaken() const { return m_queriesTaken; }

private:
    void run(quint16 serverPort, int delayMs, int dropEvery, int paceMs);

    int m_clientFd = -1;
    int m_serverFd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_queriesTaken = 0;
    std::thread m_thread;
};

// The resolver's DnsServers value for a server at `port` on 127.0.0.1.
QString loopbackServer(quint16 port);

// A port on 127.0.0.1 where nothing listens (free at the time of the call).
quint16 unusedPort();

} // namespace kestrix::test
