#include "support/DnsServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <arpa/inet.h>
#include <chrono>
#include <deque>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrix::test {

int bindLoopback(int type, quint16 port)
{
    const int fd = socket(AF_INET, type, 0);
    if (fd < 0)
        return -1;
    // A listener may take a port whose last connection is still in TIME_WAIT.
    if (type == SOCK_STREAM) {
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which boundPort then reads back.
    address.sin_port = htons(port);
    // On a failed bind the descriptor is closed before returning -1, so it does not leak.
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
    // For a socket bound with port 0, this is where the kernel's choice shows.
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    return ntohs(address.sin_port);
}

namespace {

// One A query for `name`, sent straight to the server; true when any answer
// comes back within the wait. Used only to see that dnsmasq is serving.
bool answersQuery(quint16 port, const QByteArray &name, int waitMs)
{
    QByteArray query = QByteArray::fromHex("123401000001000000000000");
    // The name goes in as length-prefixed labels, so ready.example.org becomes 5 "ready", 7
    // "example", 3 "org".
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
    // Any reply within the wait counts, whatever it says, so even an unknown name proves the
    // server is answering.
    if (poll(&wait, 1, waitMs) == 1) {
        char reply[512];
        answered = recv(fd, reply, sizeof reply, 0) > 0;
    }
    close(fd);
    return answered;
}

} // namespace

QString loopbackServer(quint16 port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

quint16 unusedPort()
{
    // The socket is closed before returning, so the port is free only at this moment and may be
    // taken before dnsmasq binds it.
    const int fd = bindLoopback(SOCK_DGRAM, 0);
    const quint16 port = boundPort(fd);
    close(fd);
    return port;
}

namespace {

// These are names the helpers ask for themselves, and askedNames leaves both out of what it
// reports.
const QByteArray kReadyName = "ready.example.org";
const QByteArray kLogMarkName = "log-mark.example.org";

} // namespace

DnsServer::DnsServer(const QStringList &config)
{
    // Another process may take a free port before dnsmasq binds it; try a few.
    for (int attempt = 0; attempt < 5 && m_port == 0; ++attempt) {
        // Each attempt uses a fresh port; after five failures m_port stays 0 and m_error holds the
        // last reason.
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
    // Each attempt rewrites the whole file, one option per line with a final newline.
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
        QStringLiteral("--log-queries"),
        QStringLiteral("--log-facility=") + m_dir.filePath(QStringLiteral("queries.log")),
    };
    // With merged channels, a dnsmasq that exits early leaves all its messages in one stream,
    // which is read below into m_error.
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
    // Each probe waits up to 100 ms, so this 10 s loop does not spin.
    while (clock.elapsed() < 10000) {
        if (m_process.state() != QProcess::Running) {
            m_error = QString::fromLocal8Bit(m_process.readAll());
            return false;
        }
        // Only a reply sets m_port, and m_port is what isRunning reports.
        if (answersQuery(port, kReadyName, 100)) {
            m_port = port;
            return true;
        }
    }
    m_error = QStringLiteral("dnsmasq did not answer on port %1").arg(port);
    // Killing and reaping the silent process leaves m_process free for the next attempt.
    m_process.kill();
    m_process.waitForFinished();
    return false;
}

DnsServer::~DnsServer()
{
    // The process is first asked to stop, and it is killed if it is still alive after 5 s.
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
    return loopbackServer(m_port);
}

QStringList DnsServer::askedNames() const
{
    if (!isRunning())
        return {};
    // dnsmasq writes its log as it goes: once a query of our own shows in
    // it, every query before it does too.
    QStringList names;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        // Each pass sends a fresh mark query and rereads the whole log, so names is rebuilt on
        // every pass.
        answersQuery(m_port, kLogMarkName, 100);
        QFile log(m_dir.filePath(QStringLiteral("queries.log")));
        if (!log.open(QIODevice::ReadOnly))
            continue;
        names.clear();
        bool marked = false;
        // "Dec 13 15:00:00 dnsmasq[123]: query[A] a.example.org from 127.0.0.1"
        for (const QByteArray &line : log.readAll().split('\n')) {
            const qsizetype query = line.indexOf("]: query[");
            if (query < 0)
                continue;
            const QList<QByteArray> words = line.mid(query + 3).split(' ');
            // Readiness probes are dropped. Marks are dropped too, but they show that the log has
            // caught up.
            if (words.size() < 2 || words[1] == kReadyName)
                continue;
            if (words[1] == kLogMarkName) {
                marked = true;
                continue;
            }
            names << QString::fromUtf8(words[1]);
        }
        if (marked)
            return names;
    }
    // If no mark shows within 5 s, the names from the last read are returned as they stand.
    return names;
}

// The socket is bound but never read, so queries wait unread and no reply goes back; m_fd is
// declared before m_port, so boundPort sees the bound socket.
SilentServer::SilentServer() : m_fd(bindLoopback(SOCK_DGRAM, 0)), m_port(boundPort(m_fd)) {}

SilentServer::~SilentServer()
{
    close(m_fd);
}

// Clients talk to m_clientFd, whose port is the one reported. The server sees queries coming from
// m_serverFd, so its answers arrive on that separate socket. The thread starts only after every
// member it uses is set.
DelayingRelay::DelayingRelay(quint16 serverPort, int delayMs, int dropEvery, int paceMs)
    : m_clientFd(bindLoopback(SOCK_DGRAM, 0)), m_serverFd(bindLoopback(SOCK_DGRAM, 0)),
      m_port(boundPort(m_clientFd))
{
    m_thread = std::thread(
        [this, serverPort, delayMs, dropEvery, paceMs] { run(serverPort, delayMs, dropEvery, paceMs); });
}

DelayingRelay::~DelayingRelay()
{
    // The thread is joined before the sockets are closed, so it never uses a closed descriptor;
    // the 5 ms poll lets it see m_stop soon.
    m_stop = true;
    m_thread.join();
    close(m_clientFd);
    close(m_serverFd);
}

QString DelayingRelay::serverList() const
{
    return loopbackServer(m_port);
}

void DelayingRelay::run(quint16 serverPort, int delayMs, int dropEvery, int paceMs)
{
    int answers = 0;
    using Clock = std::chrono::steady_clock;
    struct Held
    {
        Clock::time_point due;
        QByteArray query;
    };
    // Every query gets the same delay and is added in arrival order, so due times never decrease
    // and only the front needs checking.
    std::deque<Held> held;
    // Answers waiting for their turn on a paced line, and when the next may go.
    std::deque<std::pair<sockaddr_in, QByteArray>> queued;
    Clock::time_point nextAnswerAt = Clock::now();
    // Who asked, by query id: the answer goes back to them.
    QHash<quint16, sockaddr_in> askers;
    sockaddr_in server = {};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(serverPort);
    // The first two bytes, read big-endian. An answer carries its query's id, which is how the
    // answer finds its asker.
    auto queryId = [](const QByteArray &packet) {
        return quint16((uchar(packet[0]) << 8) | uchar(packet[1]));
    };

    char buffer[65536];
    while (!m_stop) {
        pollfd fds[2] = {{m_clientFd, POLLIN, 0}, {m_serverFd, POLLIN, 0}};
        // The 5 ms timeout limits how late a held query or a paced answer goes out.
        poll(fds, 2, 5);
        if (fds[0].revents & POLLIN) {
            sockaddr_in from = {};
            socklen_t length = sizeof from;
            const ssize_t n =
                recvfrom(m_clientFd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &length);
            // Packets under 12 bytes are ignored. A later query with the same id replaces the
            // earlier asker.
            if (n >= 12) {
                ++m_queriesTaken;
                QByteArray query(buffer, n);
                askers.insert(queryId(query), from);
                held.push_back({Clock::now() + std::chrono::milliseconds(delayMs), query});
            }
        }
        if (fds[1].revents & POLLIN) {
            const ssize_t n = recv(m_serverFd, buffer, sizeof buffer, 0);
            // With dropEvery 3, answers 3, 6, 9 and so on are dropped, and the counter moves only
            // when dropEvery is set. Answers with no known asker are discarded.
            if (n >= 12 && (dropEvery == 0 || ++answers % dropEvery != 0)) {
                const QByteArray answer(buffer, n);
                const auto asker = askers.constFind(queryId(answer));
                if (asker != askers.constEnd())
                    queued.emplace_back(*asker, answer);
            }
        }
        while (!queued.empty() && (paceMs == 0 || nextAnswerAt <= Clock::now())) {
            const auto &[asker, answer] = queued.front();
            sendto(m_clientFd, answer.constData(), size_t(answer.size()), 0,
                   reinterpret_cast<const sockaddr *>(&asker), sizeof(sockaddr_in));
            queued.pop_front();
            // With paceMs 50 and three answers queued at t, they go at t, t+50 and t+100. Taking
            // the later of nextAnswerAt and now stops an idle line from sending a burst of
            // catch-up answers.
            nextAnswerAt = std::max(nextAnswerAt, Clock::now()) + std::chrono::milliseconds(paceMs);
        }
        while (!held.empty() && held.front().due <= Clock::now()) {
            const QByteArray &query = held.front().query;
            sendto(m_serverFd, query.constData(), size_t(query.size()), 0,
                   reinterpret_cast<sockaddr *>(&server), sizeof server);
            held.pop_front();
        }
    }
}

QString SilentServer::serverList() const
{
    return loopbackServer(m_port);
}

} // namespace kestrix::test
