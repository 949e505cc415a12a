#pragma once

#include "base/resolve/LookupWindow.h"
#include "base/resolve/Resolver.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <array>
#include <deque>
#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;
struct ares_channeldata;
struct hostent;
struct iovec;
struct sockaddr;

namespace kestrix {

// Where the system names its name servers, and where systemd-resolved names
// the ones its local stub forwards to.
inline constexpr char kResolvConfPath[] = "/etc/resolv.conf";
inline constexpr char kUpstreamResolvConfPath[] = "/run/systemd/resolve/resolv.conf";

// The file c-ares should read the system's name servers from: `resolvConf`,
// unless its name servers are only systemd-resolved's stub (127.0.0.53,
// 127.0.0.54) and `upstream` names at least one other server. The stub
// answers from the hosts file too, so asking it could confirm the very
// entries Kestrix is checking.
QString systemResolvConf(const QString &resolvConf, const QString &upstream);

// The resolver on c-ares, driven by the Qt event loop: each socket c-ares
// opens gets a QSocketNotifier, and one single-shot timer follows c-ares's
// next time-out.
//
// Address look-ups wait their turn in a queue and go out as the
// LookupWindow allows, so a pass may ask for a thousand names without
// flooding a slow line. They also wait while the machine's own queue to the
// line holds more than a few of them unsent: a line that takes queries no
// faster than that is paced by it before any answer has shown its speed. A query that stays unanswered while
// later ones come back (or while nothing comes back at all) for the window's retry time is taken for lost and
// sent again, long before c-ares's own time-out; the first answer wins.
class AresResolver : public Resolver
{
    Q_OBJECT

public:
    struct Options
    {
        int timeoutMs = 3000; // first try; c-ares doubles it for each later round
        int tries = 2;
        // The files systemResolvConf chooses from.
        QString resolvConf = QString::fromLatin1(kResolvConfPath);
        QString upstreamResolvConf = QString::fromLatin1(kUpstreamResolvConfPath);
        // The bytes a socket has handed to the system and the line has not
        // yet taken; tests give a line of their own.
        std::function<int(int fd)> unsentBytes = &AresResolver::unsentBytes;
    };

    // The bytes still waiting in the machine's queue to the line for this
    // socket (SIOCOUTQ); 0 when it cannot tell.
    static int unsentBytes(int fd);

    // Null when c-ares cannot be set up; `error` says why.
    static std::unique_ptr<AresResolver> create(QString *error) { return create(Options{}, error); }
    static std::unique_ptr<AresResolver> create(const Options &options, QString *error);
    ~AresResolver() override;

    using Resolver::GetIPByHost;
    void GetIPByHost(const QString &name, AddressFamily family, QObject *context, Callback done) override;
    void GetHostByIP(const QString &address, QObject *context, Callback done) override;
    void cancelAll() override;
    int inFlight() const override { return int(m_requests.size()); }
    // Queries sent again because their answers seemed lost, since the start.
    qint64 retries() const { return m_retries; }
    // Look-ups sent and not yet answered; the others wait their turn.
    int onTheWire() const { return m_onWire; }
    bool setServers(const QString &list, QString *error) override;
    std::optional<NameServer> firstServer() const override;

private:
    struct Request
    {
        QPointer<QObject> context;
        bool hasContext = false;
        Callback done;
        QString name;                              // set by GetIPByHost only
        AddressFamily family = AddressFamily::Any; // Any: asked again for AAAA when there is no A
        bool triedV6 = false;                      // the queries in hand are for AAAA
        bool onWire = false;                       // sent, and counted in m_onWire
        bool finished = false;                     // its answer waits in m_ready
        int tries = 0;                             // queries sent for the current address family
        int live = 0;                              // of those, the ones c-ares has not ended
        qint64 firstSentAt = 0;
    };
    // A query watched for loss.
    struct Query
    {
        quint64 request = 0;
        qint64 sentAt = 0;
        int attempt = 1; // which try for its name; each waits twice as long as the one before
        bool v6 = false;
    };
    // A query is sent again at most this often, and only while c-ares would
    // still be waiting for its first try: after that, c-ares's own time-out
    // decides, as it always did.
    static constexpr int kMostTries = 6;
    struct Notifiers
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };
    struct Pending;

    AresResolver() = default;

    quint64 addRequest(QObject *context, Callback done, const QString &name = {},
                       AddressFamily family = AddressFamily::Any);
    // Sends waiting look-ups while the window has room and the queue to the
    // line is short; true when it sent any.
    bool sendWaiting();
    bool lineBacklogged() const;
    void sendQuery(quint64 id, bool v6);
    void queryEnded(const Pending &pending, int status, int timeouts, ::hostent *host);
    void addressQueryEnded(const Pending &pending, int status, ::hostent *host);
    void finish(quint64 id, LookupAnswer answer);
    void watchLosses();
    void deliverLater(quint64 id, LookupAnswer answer);
    void deliverQueued();
    // Cancels every query c-ares holds; their answers are wanted no more.
    void dropLeftovers();
    void armTimer();
    void armTimerNow();
    void process(int readFd, int writeFd);
    void socketStateChanged(int fd, bool readable, bool writable);
    qint64 now() const { return m_clock.nsecsElapsed() / 1000; }

    static void onSocketState(void *data, int fd, int readable, int writable);
    // The socket calls c-ares makes, through us: the system's own, except that
    // reading stops for this turn once the turn has read for its slice.
    static int openSocket(int domain, int type, int protocol, void *self);
    static int closeSocket(int fd, void *self);
    static int connectSocket(int fd, const ::sockaddr *to, unsigned length, void *self);
    static long receiveFrom(int fd, void *buffer, size_t size, int flags, ::sockaddr *from,
                            unsigned *fromLength, void *self);
    static long sendParts(int fd, const ::iovec *parts, int count, void *self);
    static void onHostAnswer(void *arg, int status, int timeouts, ::hostent *host);

    ares_channeldata *m_channel = nullptr;
    QHash<int, Notifiers> m_sockets;
    QTimer *m_timer = nullptr;
    QHash<quint64, Request> m_requests;
    QList<std::pair<quint64, LookupAnswer>> m_ready;
    bool m_flushQueued = false;
    bool m_armQueued = false;  // armTimerNow is on its way
    QElapsedTimer m_readSlice; // valid while process() reads
    bool m_readAny = false;    // the last call into c-ares read a datagram
    quint64 m_nextId = 1;

    Options m_options;
    QElapsedTimer m_clock;
    LookupWindow m_window;
    std::deque<quint64> m_waiting; // requests not yet sent, in the order asked
    int m_onWire = 0;
    QHash<quint64, Query> m_queries; // by serial
    // Serials of m_queries by attempt, oldest first (some may be gone). All
    // the queries of one attempt wait equally long, so the first of each
    // queue is the first of it to fall due.
    std::array<std::deque<quint64>, kMostTries> m_sendOrder;
    quint64 m_nextSerial = 1;
    qint64 m_lastAnswerAt = 0;
    qint64 m_newestAnsweredSent = -1; // when the latest-sent query that was answered went out
    QTimer *m_lossTimer = nullptr;
    QTimer *m_paceTimer = nullptr; // looks again at a queue to the line that was too long
    qint64 m_retries = 0;
};

} // namespace kestrix
