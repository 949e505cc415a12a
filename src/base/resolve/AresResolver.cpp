#include "base/resolve/AresResolver.h"

#include "base/resolve/AnswerChecks.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <ares.h>
#include <arpa/inet.h>
#include <cerrno>
#include <linux/sockios.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <type_traits>
#include <unistd.h>

namespace kestrix {

namespace {

// How long handing out answers may keep the event loop before it gets a turn.
constexpr qint64 kDeliverySliceMs = 2;

// A burst of answers to many look-ups in flight must not overflow the socket.
constexpr int kReceiveBuffer = 4 * 1024 * 1024;

// How much may wait unsent in the machine's queue to the line before no more
// queries are given to it, and how soon it is looked at again. The system
// counts each small packet at its buffer's size (832 bytes on Linux 6 for a
// query), so this is about twenty queries: a fast line takes them as soon as
// they come, and a modem still has enough to send while its first answers
// are on their way.
constexpr int kUnsentLimit = 16 * 1024;
constexpr int kPaceMs = 1;

// How long one turn of the event loop may spend reading answers. c-ares reads
// a socket until it is empty, and a fast line can fill it with a thousand
// answers while the loop is busy elsewhere; the rest wait for the next turn.
constexpr qint64 kReadSliceMs = 2;

// The binary form of an IPv4 or IPv6 literal; nothing else parses.
struct IpLiteral
{
    int family = AF_UNSPEC;
    unsigned char bytes[16] = {};
    int length = 0;
};

std::optional<IpLiteral> parseIpLiteral(const QString &text)
{
    const QByteArray ascii = text.toLatin1();
    IpLiteral ip;
    if (inet_pton(AF_INET, ascii.constData(), ip.bytes) == 1) {
        ip.family = AF_INET;
        ip.length = 4;
        return ip;
    }
    if (inet_pton(AF_INET6, ascii.constData(), ip.bytes) == 1) {
        ip.family = AF_INET6;
        ip.length = 16;
        return ip;
    }
    return std::nullopt;
}

bool isLocalhost(const QString &name)
{
    const QString lower = name.toLower();
    return lower == u"localhost" || lower == u"localhost." || lower.endsWith(u".localhost") ||
           lower.endsWith(u".localhost.");
}

// The name server addresses a resolv.conf file lists, as written; none when
// it cannot be read.
QList<QByteArray> nameServerLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> servers;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 2 && words[0] == "nameserver")
            servers.append(words[1]);
    }
    return servers;
}

bool isResolvedStub(const QByteArray &server)
{
    return server == "127.0.0.53" || server == "127.0.0.54";
}

} // namespace

QString systemResolvConf(const QString &resolvConf, const QString &upstream)
{
    const QList<QByteArray> servers = nameServerLines(resolvConf);
    if (servers.isEmpty() || !std::all_of(servers.begin(), servers.end(), isResolvedStub))
        return resolvConf;
    const QList<QByteArray> upstreamServers = nameServerLines(upstream);
    if (std::all_of(upstreamServers.begin(), upstreamServers.end(), isResolvedStub))
        return resolvConf;
    return upstream;
}

// What c-ares carries from a query to its callback.
struct AresResolver::Pending
{
    AresResolver *self;
    quint64 id;
    quint64 serial; // 0: a PTR query, which is neither queued nor watched
    qint64 sentAt;
    bool v6;
};

QList<NameServer> parseNameServers(const QString &list, QString *error)
{
    QList<NameServer> servers;
    const auto fail = [&](const QString &entry) {
        if (error)
            *error = QStringLiteral("\"%1\" is not a name server address (ip or ip:port)").arg(entry);
        return QList<NameServer>{};
    };
    for (const QString &raw : list.split(u',')) {
        const QString entry = raw.trimmed();
        QString host = entry;
        QString port;
        if (entry.startsWith(u'[')) {
            const qsizetype close = entry.indexOf(QStringLiteral("]:"));
            if (close < 0)
                return fail(entry);
            host = entry.mid(1, close - 1);
            port = entry.mid(close + 2);
        } else if (entry.count(u':') == 1) {
            host = entry.section(u':', 0, 0);
            port = entry.section(u':', 1);
        }
        const auto ip = parseIpLiteral(host);
        if (!ip)
            return fail(entry);
        NameServer server;
        server.address = formatAddress(ip->family, reinterpret_cast<const char *>(ip->bytes));
        if (!port.isNull()) {
            bool ok = false;
            const uint number = port.toUInt(&ok);
            if (!ok || number == 0 || number > 65535)
                return fail(entry);
            server.port = quint16(number);
        }
        servers.append(server);
    }
    return servers;
}

std::unique_ptr<AresResolver> AresResolver::create(const Options &options, QString *error)
{
    const int init = ares_library_init(ARES_LIB_INIT_ALL);
    const auto fail = [error](int status) {
        if (error)
            *error = QStringLiteral("The name resolver could not be started: %1")
                         .arg(QString::fromLatin1(ares_strerror(status)));
        return nullptr;
    };
    if (init != ARES_SUCCESS)
        return fail(init);
    std::unique_ptr<AresResolver> resolver(new AresResolver);
    resolver->m_timer = new QTimer(resolver.get());
    resolver->m_timer->setSingleShot(true);
    AresResolver *self = resolver.get();
    connect(self->m_timer, &QTimer::timeout, self,
            [self] { self->process(ARES_SOCKET_BAD, ARES_SOCKET_BAD); });
    resolver->m_lossTimer = new QTimer(self);
    resolver->m_lossTimer->setSingleShot(true);
    connect(self->m_lossTimer, &QTimer::timeout, self, &AresResolver::watchLosses);
    resolver->m_paceTimer = new QTimer(self);
    resolver->m_paceTimer->setSingleShot(true);
    resolver->m_paceTimer->setInterval(kPaceMs);
    connect(self->m_paceTimer, &QTimer::timeout, self, [self] {
        if (self->sendWaiting())
            self->watchLosses();
    });
    resolver->m_options = options;
    resolver->m_clock.start();

    char lookups[] = "b"; // DNS only: the hosts file is what we are filling, not a source
    QByteArray resolvConf =
        QFile::encodeName(systemResolvConf(options.resolvConf, options.upstreamResolvConf));
    ares_options opts = {};
    opts.sock_state_cb = &AresResolver::onSocketState;
    opts.sock_state_cb_data = self;
    opts.lookups = lookups;
    opts.timeout = options.timeoutMs;
    opts.tries = options.tries;
    opts.resolvconf_path = resolvConf.data();
    // No search list: a name is asked as it stands. With one, a name that
    // is not found would be asked again under the machine's own domain, and
    // a name server there that answers every name would "find" it.
    opts.domains = nullptr;
    opts.ndomains = 0;
    // The receive buffer is set where the sockets are opened (openSocket):
    // c-ares applies its own socket options only to sockets it opens itself.
    const int mask = ARES_OPT_SOCK_STATE_CB | ARES_OPT_LOOKUPS | ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES |
                     ARES_OPT_RESOLVCONF | ARES_OPT_DOMAINS;
    const int rc = ares_init_options(&self->m_channel, &opts, mask);
    if (rc != ARES_SUCCESS) {
        self->m_channel = nullptr;
        return fail(rc);
    }
    static constexpr ares_socket_functions socketFunctions = {
        &AresResolver::openSocket, &AresResolver::closeSocket, &AresResolver::connectSocket,
        &AresResolver::receiveFrom, &AresResolver::sendParts};
    ares_set_socket_functions(self->m_channel, &socketFunctions, self);
    return resolver;
}

AresResolver::~AresResolver()
{
    m_requests.clear();
    if (m_channel)
        ares_destroy(m_channel);
    ares_library_cleanup();
}

quint64 AresResolver::addRequest(QObject *context, Callback done, const QString &name, AddressFamily family)
{
    // Only GetIPByHost passes a name, and an empty one never reaches c-ares,
    // so a request with a name is one that wants addresses.
    const quint64 id = m_nextId++;
    Request &request = m_requests[id];
    request.context = context;
    request.hasContext = context != nullptr;
    request.done = std::move(done);
    request.name = name;
    request.family = family;
    request.triedV6 = family == AddressFamily::V6;
    return id;
}

void AresResolver::GetIPByHost(const QString &name, AddressFamily family, QObject *context, Callback done)
{
    const quint64 id = addRequest(context, std::move(done), name, family);
    if (const auto ip = parseIpLiteral(name)) {
        const QString address = formatAddress(ip->family, reinterpret_cast<const char *>(ip->bytes));
        deliverLater(id, {address, {address}});
        return;
    }
    // localhost names this machine, not a server of the DNS: it is never sent
    // to a name server and is not found, like any other failed look-up.
    if (name.isEmpty() || isLocalhost(name)) {
        deliverLater(id, {});
        return;
    }
    m_waiting.push_back(id);
    if (sendWaiting())
        watchLosses();
}

void AresResolver::GetHostByIP(const QString &address, QObject *context, Callback done)
{
    const quint64 id = addRequest(context, std::move(done));
    const auto ip = parseIpLiteral(address);
    if (!ip) {
        deliverLater(id, {});
        return;
    }
    ares_gethostbyaddr(m_channel, ip->bytes, ip->length, ip->family, &AresResolver::onHostAnswer,
                       new Pending{this, id, 0, now(), false});
    armTimer();
}

bool AresResolver::sendWaiting()
{
    const int window = m_window.size();
    bool sent = false;
    while (!m_waiting.empty() && m_onWire < window) {
        if (lineBacklogged()) {
            if (!m_paceTimer->isActive())
                m_paceTimer->start();
            break;
        }
        const quint64 id = m_waiting.front();
        m_waiting.pop_front();
        const auto it = m_requests.find(id);
        if (it == m_requests.end())
            continue;
        it->onWire = true;
        it->firstSentAt = now();
        ++m_onWire;
        sendQuery(id, it->triedV6);
        sent = true;
    }
    if (sent)
        armTimer();
    return sent;
}

int AresResolver::unsentBytes(int fd)
{
    int bytes = 0;
    return ioctl(fd, SIOCOUTQ, &bytes) == 0 ? bytes : 0;
}

bool AresResolver::lineBacklogged() const
{
    int unsent = 0;
    for (auto it = m_sockets.cbegin(); it != m_sockets.cend(); ++it)
        unsent += m_options.unsentBytes(it.key());
    return unsent > kUnsentLimit;
}

void AresResolver::sendQuery(quint64 id, bool v6)
{
    Request &request = m_requests[id];
    const qint64 sentAt = now();
    const quint64 serial = m_nextSerial++;
    ++request.tries;
    ++request.live;
    m_queries.insert(serial, {id, sentAt, request.tries, v6});
    m_sendOrder[size_t(request.tries - 1)].push_back(serial);
    // The name is copied first: c-ares may answer from inside the call.
    const QByteArray name = request.name.toUtf8();
    ares_gethostbyname(m_channel, name.constData(), v6 ? AF_INET6 : AF_INET, &AresResolver::onHostAnswer,
                       new Pending{this, id, serial, sentAt, v6});
}

void AresResolver::onHostAnswer(void *arg, int status, int timeouts, hostent *host)
{
    const Pending pending = *static_cast<Pending *>(arg);
    delete static_cast<Pending *>(arg);
    if (status == ARES_EDESTRUCTION)
        return;
    pending.self->queryEnded(pending, status, timeouts, host);
}

void AresResolver::queryEnded(const Pending &pending, int status, int timeouts, hostent *host)
{
    if (pending.serial == 0) {
        // A PTR query: the name of an address, checked as any name that may
        // end up in the hosts file.
        if (!m_requests.contains(pending.id))
            return; // cancelled
        LookupAnswer answer;
        if (status == ARES_SUCCESS)
            answer.text = checkedPtrName(host);
        deliverLater(pending.id, answer);
        return;
    }

    m_queries.remove(pending.serial);
    // Only a query answered on its first send says how long the line takes.
    const bool cameBack = status == ARES_SUCCESS || status == ARES_ENOTFOUND || status == ARES_ENODATA ||
                          status == ARES_ESERVFAIL || status == ARES_EREFUSED || status == ARES_EBADRESP;
    if (cameBack && timeouts == 0) {
        const qint64 at = now();
        m_window.answered(pending.sentAt, at);
        m_lastAnswerAt = at;
        m_newestAnsweredSent = std::max(m_newestAnsweredSent, pending.sentAt);
    }
    addressQueryEnded(pending, status, host);
    sendWaiting();
    watchLosses();
}

void AresResolver::addressQueryEnded(const Pending &pending, int status, hostent *host)
{
    const auto it = m_requests.find(pending.id);
    // Gone (cancelled), answered already by another try, or asked since for
    // the other address family: this answer is not wanted.
    if (it == m_requests.end() || it->finished || it->triedV6 != pending.v6)
        return;
    Request &request = it.value();
    --request.live;

    if (status == ARES_SUCCESS) {
        LookupAnswer answer;
        answer.all = checkedAddresses(host, pending.v6 ? AF_INET6 : AF_INET);
        if (!answer.all.isEmpty())
            answer.text = answer.all.first();
        finish(pending.id, answer);
        return;
    }
    // No IPv4 address: the name may have IPv6 ones. A server that does not
    // answer is not asked a second time.
    if (status == ARES_ENOTFOUND || status == ARES_ENODATA) {
        if (request.triedV6 || request.family != AddressFamily::Any) {
            finish(pending.id, {});
            return;
        }
        request.triedV6 = true;
        request.tries = 0;
        request.live = 0;
        sendQuery(pending.id, true);
        armTimer();
        return;
    }
    // A name DNS cannot carry is not found; no name server was asked.
    if (status == ARES_EBADNAME) {
        finish(pending.id, {});
        return;
    }
    // No answer from this try; another one may still bring it.
    if (request.live == 0) {
        LookupAnswer none;
        none.noAnswer = true;
        none.trouble = QString::fromLatin1(ares_strerror(status));
        finish(pending.id, none);
    }
}

void AresResolver::finish(quint64 id, LookupAnswer answer)
{
    Request &request = m_requests[id];
    request.finished = true;
    if (request.onWire) {
        request.onWire = false;
        --m_onWire;
    }
    deliverLater(id, std::move(answer));
}

// A query is taken for lost once its retry time has passed and either a
// query sent after it has been answered (the line delivers, just not this
// one) or nothing at all has come back for a retry time.
void AresResolver::watchLosses()
{
    qint64 wakeAt = -1;
    for (std::deque<quint64> &order : m_sendOrder) {
        while (!order.empty()) {
            const auto it = m_queries.find(order.front());
            if (it == m_queries.end()) {
                order.pop_front();
                continue;
            }
            const Query query = it.value();
            const auto request = m_requests.constFind(query.request);
            if (request == m_requests.constEnd() || request->finished || request->triedV6 != query.v6) {
                m_queries.erase(it);
                order.pop_front();
                continue;
            }
            const qint64 at = now();
            const qint64 due = query.sentAt + (m_window.retryAfter() << (query.attempt - 1));
            qint64 wake = due;
            if (at >= due) {
                const bool laterAnswered = m_newestAnsweredSent > query.sentAt;
                const qint64 silentFrom = m_lastAnswerAt + m_window.retryAfter();
                if (laterAnswered || at >= silentFrom) {
                    m_queries.erase(it);
                    order.pop_front();
                    const bool inFirstTry = at - request->firstSentAt < qint64(m_options.timeoutMs) * 1000;
                    if (query.attempt < kMostTries && inFirstTry) {
                        m_window.lost(at);
                        ++m_retries;
                        sendQuery(query.request, query.v6);
                        armTimer();
                    }
                    continue;
                }
                wake = silentFrom;
            }
            wakeAt = wakeAt < 0 ? wake : std::min(wakeAt, wake);
            break;
        }
    }
    if (wakeAt < 0) {
        m_lossTimer->stop();
        return;
    }
    m_lossTimer->start(int(std::max<qint64>(1, (wakeAt - now() + 999) / 1000)));
}

// Answers go out from the event loop, never from inside a call into c-ares or
// into this class, so a caller may start or cancel look-ups from its callback.
void AresResolver::deliverLater(quint64 id, LookupAnswer answer)
{
    m_ready.append({id, std::move(answer)});
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, &AresResolver::deliverQueued, Qt::QueuedConnection);
    }
}

void AresResolver::deliverQueued()
{
    m_flushQueued = false;
    // A burst of a thousand answers is handed out a slice at a time, so the
    // window keeps repainting and the next answers keep being read.
    QElapsedTimer slice;
    slice.start();
    while (!m_ready.isEmpty()) {
        if (slice.elapsed() >= kDeliverySliceMs) {
            m_flushQueued = true;
            QMetaObject::invokeMethod(this, &AresResolver::deliverQueued, Qt::QueuedConnection);
            return;
        }
        auto [id, answer] = m_ready.takeFirst();
        const auto it = m_requests.find(id);
        if (it == m_requests.end())
            continue;
        const Request request = it.value();
        m_requests.erase(it);
        if (request.hasContext && !request.context)
            continue;
        request.done(answer);
    }
    // Nothing is wanted any more. What c-ares may still hold are queries that
    // were taken for lost and asked again: their names have their answers,
    // yet c-ares would send each once more at its own time-out.
    if (m_requests.isEmpty())
        dropLeftovers();
}

void AresResolver::dropLeftovers()
{
    ares_cancel(m_channel);
    m_queries.clear();
    for (std::deque<quint64> &order : m_sendOrder)
        order.clear();
    m_lossTimer->stop();
}

void AresResolver::cancelAll()
{
    m_requests.clear();
    m_ready.clear();
    m_waiting.clear();
    m_onWire = 0;
    m_paceTimer->stop();
    dropLeftovers();
    armTimer();
}

bool AresResolver::setServers(const QString &list, QString *error)
{
    if (!m_requests.isEmpty()) {
        if (error)
            *error = QStringLiteral("The name servers cannot change while look-ups are in flight");
        return false;
    }
    const QList<NameServer> servers = parseNameServers(list, error);
    if (servers.isEmpty())
        return false;
    std::vector<ares_addr_port_node> nodes(servers.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const NameServer &server = servers[qsizetype(i)];
        ares_addr_port_node &node = nodes[i];
        node = {};
        node.next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
        node.udp_port = server.port;
        node.tcp_port = server.port;
        const auto ip = parseIpLiteral(server.address);
        node.family = ip->family;
        memcpy(&node.addr, ip->bytes, size_t(ip->length));
    }
    const int rc = ares_set_servers_ports(m_channel, nodes.data());
    if (rc != ARES_SUCCESS) {
        if (error)
            *error = QString::fromLatin1(ares_strerror(rc));
        return false;
    }
    m_window.reset();
    return true;
}

std::optional<NameServer> AresResolver::firstServer() const
{
    ares_addr_port_node *servers = nullptr;
    if (ares_get_servers_ports(m_channel, &servers) != ARES_SUCCESS || !servers)
        return std::nullopt;
    NameServer first;
    first.address = formatAddress(servers->family, reinterpret_cast<const char *>(&servers->addr));
    if (servers->udp_port != 0)
        first.port = quint16(servers->udp_port);
    ares_free_data(servers);
    return first;
}

void AresResolver::armTimer()
{
    // Asking c-ares for its next time-out walks every query in flight: a pass
    // that asks for thousands of names, or a burst of answers that lets as
    // many more go out, would walk them once for each. The timer is set once,
    // when the event loop next turns; c-ares's time-outs are seconds long.
    if (m_armQueued)
        return;
    m_armQueued = true;
    QMetaObject::invokeMethod(this, &AresResolver::armTimerNow, Qt::QueuedConnection);
}

void AresResolver::armTimerNow()
{
    m_armQueued = false;
    // While the timer runs, no query can fall due before the earlier of its
    // time and a first time-out from now (when one sent now falls due): an
    // answer only makes the earliest later, and waking early costs nothing.
    // So c-ares is asked again only once the timer has fired, not after
    // every send; with a thousand queries in flight and a thousand more
    // left from the last pass, asking it each turn cost a tenth of a pass.
    if (m_timer->isActive()) {
        if (m_timer->remainingTime() > m_options.timeoutMs)
            m_timer->start(m_options.timeoutMs);
        return;
    }
    timeval wait = {};
    if (!ares_timeout(m_channel, nullptr, &wait)) {
        m_timer->stop();
        return;
    }
    // Each time c-ares is asked it walks every query it holds, and the ones
    // that were taken for lost and asked again stay with it until their own
    // time-outs, one every few milliseconds after a fast pass: it is woken
    // no more often than a tenth of its first time-out, and a time-out of
    // seconds is handled that little later.
    const qint64 ms = qint64(wait.tv_sec) * 1000 + (wait.tv_usec + 999) / 1000;
    m_timer->start(int(std::max<qint64>(ms, m_options.timeoutMs / 10)));
}

void AresResolver::process(int readFd, int writeFd)
{
    // c-ares reads one datagram per call when the socket calls are ours (or
    // reads on until receiveFrom says there is no more): either way, reading
    // goes on until the socket is empty or the slice is over.
    m_readSlice.start();
    do {
        m_readAny = false;
        ares_process_fd(m_channel, readFd, writeFd);
        writeFd = ARES_SOCKET_BAD;
    } while (m_readAny && readFd != ARES_SOCKET_BAD && m_readSlice.elapsed() < kReadSliceMs);
    m_readSlice.invalidate();
    armTimer();
}

static_assert(std::is_same_v<ares_ssize_t, long> && std::is_same_v<ares_socklen_t, unsigned> &&
              std::is_same_v<ares_socket_t, int>);

int AresResolver::openSocket(int domain, int type, int protocol, void *)
{
    // c-ares leaves sockets it did not open as they come: they are made to
    // its measure here, never blocking and with room for a burst of answers.
    const int fd = ::socket(domain, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (fd >= 0 && type == SOCK_DGRAM)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
    return fd;
}

int AresResolver::closeSocket(int fd, void *)
{
    return ::close(fd);
}

int AresResolver::connectSocket(int fd, const sockaddr *to, unsigned length, void *)
{
    return ::connect(fd, to, length);
}

long AresResolver::receiveFrom(int fd, void *buffer, size_t size, int flags, sockaddr *from,
                               unsigned *fromLength, void *self)
{
    auto *resolver = static_cast<AresResolver *>(self);
    // The socket is left readable, so the event loop comes back to it.
    if (resolver->m_readSlice.isValid() && resolver->m_readSlice.elapsed() >= kReadSliceMs) {
        errno = EAGAIN;
        return -1;
    }
    const ssize_t read = ::recvfrom(fd, buffer, size, flags | MSG_DONTWAIT, from, fromLength);
    resolver->m_readAny = resolver->m_readAny || read > 0;
    return read;
}

long AresResolver::sendParts(int fd, const iovec *parts, int count, void *)
{
    return ::writev(fd, parts, count);
}

void AresResolver::onSocketState(void *data, int fd, int readable, int writable)
{
    static_cast<AresResolver *>(data)->socketStateChanged(fd, readable != 0, writable != 0);
}

void AresResolver::socketStateChanged(int fd, bool readable, bool writable)
{
    Notifiers &notifiers = m_sockets[fd];
    // c-ares reports socket changes from inside ares_process_fd, which may be
    // running in a notifier's own signal: notifiers are retired, not deleted.
    const auto follow = [&](QSocketNotifier *&notifier, bool wanted, QSocketNotifier::Type type) {
        if (wanted && !notifier) {
            notifier = new QSocketNotifier(fd, type, this);
            const bool isRead = type == QSocketNotifier::Read;
            connect(notifier, &QSocketNotifier::activated, this, [this, fd, isRead] {
                process(isRead ? fd : ARES_SOCKET_BAD, isRead ? ARES_SOCKET_BAD : fd);
            });
        } else if (!wanted && notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
            notifier = nullptr;
        }
    };
    follow(notifiers.read, readable, QSocketNotifier::Read);
    follow(notifiers.write, writable, QSocketNotifier::Write);
    if (!notifiers.read && !notifiers.write)
        m_sockets.remove(fd);
}

} // namespace kestrix
