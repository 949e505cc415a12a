// The line: a slow, lossy link in front of a dnsmasq of its own, for the
// benchmarks that measure look-up passes over slow lines. The kernel we run
// on has no netem, so the round trip's delay and the lost answers are made
// here; the bandwidth is left to a tbf qdisc on the link (bench/line.sh).
//
//   bench_line --hosts FILE --listen ADDR:PORT [--delay MS] [--drop-answers PERCENT]
//              [--window N]
//
// FILE holds "address name" lines. Prints "ready ADDR:PORT" once it listens
// (port 0 picks a free one), and its counters as "key value" lines when its
// standard input closes or on SIGTERM/SIGINT; so keep stdin open (a pipe or
// a FIFO), since /dev/null ends it at once.
//
// A plain single-threaded poll loop, so that it takes no CPU from the process
// being measured beyond the moments it has work to do.

#include "support/DnsServer.h"

#include <QFileInfo>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <queue>
#include <string>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::nanoseconds;

// Enough for 10,000 and more queries arriving in one burst: the kernel's
// default of about 200 KB holds only a few hundred small datagrams.
constexpr int kSocketBuffer = 32 << 20;
// A dnsmasq whose query is lost is not waited for longer than this.
constexpr auto kServerPatience = std::chrono::seconds(2);

struct Options
{
    QString hostsFile;
    sockaddr_in listen = {};
    nanoseconds delay{0};
    // Answers dropped per million.
    std::uint64_t dropPpm = 0;
    // Queries handed to dnsmasq and not yet answered. dnsmasq's own socket
    // keeps the kernel's default buffer, which 256 small queries at once
    // already overrun; the rest wait here for their turn.
    int window = 128;
};

struct Counters
{
    std::uint64_t queries = 0;
    std::uint64_t queryBytes = 0;
    std::uint64_t queriesForwarded = 0;
    std::uint64_t answersRelayed = 0;
    std::uint64_t answerBytes = 0;
    std::uint64_t answersDropped = 0;
    std::uint64_t answersUnmatched = 0;
    std::uint64_t serverTimeouts = 0;
    std::uint64_t sendErrors = 0;
    // How much later than due the answers went back: the timer's precision,
    // and dnsmasq falling behind when a burst outruns it.
    nanoseconds lateTotal{0};
    nanoseconds lateMax{0};
};

bool parseAddress(const std::string &text, sockaddr_in *address)
{
    const auto colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    *address = {};
    address->sin_family = AF_INET;
    char *end = nullptr;
    const unsigned long port = strtoul(text.c_str() + colon + 1, &end, 10);
    if (colon + 1 == text.size() || *end != '\0' || port > 65535)
        return false;
    address->sin_port = htons(std::uint16_t(port));
    return inet_pton(AF_INET, text.substr(0, colon).c_str(), &address->sin_addr) == 1;
}

std::string addressText(const sockaddr_in &address)
{
    char host[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
    return std::string(host) + ':' + std::to_string(ntohs(address.sin_port));
}

void enlargeBuffers(int fd)
{
    // The FORCE variants pass net.core.rmem_max; as root they are allowed.
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &kSocketBuffer, sizeof kSocketBuffer) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kSocketBuffer, sizeof kSocketBuffer);
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &kSocketBuffer, sizeof kSocketBuffer) != 0)
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketBuffer, sizeof kSocketBuffer);
}

std::uint16_t queryId(const char *packet)
{
    return std::uint16_t((std::uint8_t(packet[0]) << 8) | std::uint8_t(packet[1]));
}

void setQueryId(char *packet, std::uint16_t id)
{
    packet[0] = char(id >> 8);
    packet[1] = char(id & 0xff);
}

class Line
{
public:
    Line(const Options &options, int listenFd, int serverFd);
    // Runs until stdin closes or a stop signal arrives on `signalFd`.
    void run(int signalFd);
    const Counters &counters() const { return m_counters; }

private:
    // A packet and when it is due: a query waiting for a place in the
    // window, or an answer waiting for the end of its round trip.
    struct Held
    {
        Clock::time_point due;
        sockaddr_in peer;
        std::string packet;
        bool operator>(const Held &other) const { return due > other.due; }
    };
    // A query handed to dnsmasq under an id of our own, so that two askers
    // that happen to use the same id get their own answers.
    struct Flight
    {
        bool used = false;
        sockaddr_in asker = {};
        std::uint16_t askerId = 0;
        Clock::time_point due;
        Clock::time_point sent;
    };

    void readQueries(Clock::time_point steadyNow, const timespec &realNow);
    void forwardWaiting(Clock::time_point now);
    void readAnswers(Clock::time_point now);
    void releaseDue(Clock::time_point now);
    void relay(const Held &answer, Clock::time_point now);
    void expireFlights(Clock::time_point now);
    bool shouldDrop();
    // When the loop next has something to do without being woken.
    bool nextDeadline(Clock::time_point *deadline) const;

    Options m_options;
    int m_listenFd;
    int m_serverFd;
    std::deque<Held> m_waiting;
    // dnsmasq answers at once; the answer, not the query, waits out the
    // delay, so that dnsmasq's own time is hidden inside the round trip
    // instead of added to it when thousands of queries come at once.
    std::priority_queue<Held, std::vector<Held>, std::greater<>> m_answers;
    std::vector<Flight> m_flights = std::vector<Flight>(65536);
    // Send times in order, to find queries dnsmasq never answered.
    std::deque<std::pair<Clock::time_point, std::uint16_t>> m_sent;
    int m_inFlight = 0;
    std::uint16_t m_nextId = 0;
    std::uint64_t m_answersSeen = 0;
    Counters m_counters;
    char m_buffer[65536];
};

Line::Line(const Options &options, int listenFd, int serverFd)
    : m_options(options), m_listenFd(listenFd), m_serverFd(serverFd)
{
}

void Line::run(int signalFd)
{
    for (;;) {
        const Clock::time_point now = Clock::now();
        releaseDue(now);
        expireFlights(now);
        forwardWaiting(now);

        timespec wait = {};
        timespec *timeout = nullptr;
        Clock::time_point deadline;
        if (nextDeadline(&deadline)) {
            const auto left = std::max(nanoseconds(0), deadline - Clock::now());
            wait.tv_sec = time_t(left.count() / 1000000000);
            wait.tv_nsec = long(left.count() % 1000000000);
            timeout = &wait;
        }
        pollfd fds[4] = {
            {m_listenFd, POLLIN, 0},
            {m_serverFd, POLLIN, 0},
            {STDIN_FILENO, POLLIN, 0},
            {signalFd, POLLIN, 0},
        };
        if (ppoll(fds, 4, timeout, nullptr) < 0) {
            if (errno == EINTR)
                continue;
            perror("bench_line: ppoll");
            return;
        }
        if (fds[3].revents & POLLIN)
            return;
        if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) {
            char discard[256];
            if (read(STDIN_FILENO, discard, sizeof discard) <= 0)
                return;
        }
        // One clock reading per wake-up: every query read below carries the
        // kernel's arrival stamp, which is measured against it.
        timespec realNow = {};
        clock_gettime(CLOCK_REALTIME, &realNow);
        const Clock::time_point steadyNow = Clock::now();
        if (fds[1].revents & POLLIN)
            readAnswers(steadyNow);
        if (fds[0].revents & POLLIN)
            readQueries(steadyNow, realNow);
    }
}

void Line::readQueries(Clock::time_point steadyNow, const timespec &realNow)
{
    for (;;) {
        sockaddr_in from = {};
        iovec data = {m_buffer, sizeof m_buffer};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        msghdr message = {};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(m_listenFd, &message, MSG_DONTWAIT);
        if (n < 0)
            return;
        if (n < 12)
            continue;
        ++m_counters.queries;
        m_counters.queryBytes += std::uint64_t(n);

        // A burst of thousands takes a while to read; timing each round trip
        // from when its query arrived rather than from when we got to it
        // keeps the delay exact for the last of them too.
        Clock::time_point arrived = steadyNow;
        for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec stamp = {};
                memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
                const auto age = nanoseconds((realNow.tv_sec - stamp.tv_sec) * 1000000000LL +
                                             (realNow.tv_nsec - stamp.tv_nsec));
                if (age > nanoseconds(0))
                    arrived = steadyNow - age;
            }
        }
        m_waiting.push_back({arrived + m_options.delay, from, std::string(m_buffer, size_t(n))});
    }
}

void Line::forwardWaiting(Clock::time_point now)
{
    while (!m_waiting.empty() && m_inFlight < m_options.window) {
        Held &query = m_waiting.front();
        while (m_flights[m_nextId].used)
            ++m_nextId;
        const std::uint16_t id = m_nextId++;
        Flight &flight = m_flights[id];
        flight.asker = query.peer;
        flight.askerId = queryId(query.packet.data());
        flight.due = query.due;
        setQueryId(query.packet.data(), id);
        if (send(m_serverFd, query.packet.data(), query.packet.size(), 0) < 0) {
            ++m_counters.sendErrors;
        } else {
            ++m_counters.queriesForwarded;
            flight.used = true;
            flight.sent = now;
            m_sent.emplace_back(now, id);
            ++m_inFlight;
        }
        m_waiting.pop_front();
    }
}

void Line::readAnswers(Clock::time_point now)
{
    for (;;) {
        const ssize_t n = recv(m_serverFd, m_buffer, sizeof m_buffer, MSG_DONTWAIT);
        if (n < 0)
            return;
        if (n < 12)
            continue;
        Flight &flight = m_flights[queryId(m_buffer)];
        if (!flight.used) {
            ++m_counters.answersUnmatched;
            continue;
        }
        flight.used = false;
        --m_inFlight;
        if (shouldDrop()) {
            ++m_counters.answersDropped;
            continue;
        }
        setQueryId(m_buffer, flight.askerId);
        Held answer{flight.due, flight.asker, std::string(m_buffer, size_t(n))};
        if (answer.due <= now)
            relay(answer, now);
        else
            m_answers.push(std::move(answer));
    }
}

void Line::releaseDue(Clock::time_point now)
{
    while (!m_answers.empty() && m_answers.top().due <= now) {
        relay(m_answers.top(), now);
        m_answers.pop();
    }
}

void Line::relay(const Held &answer, Clock::time_point now)
{
    if (sendto(m_listenFd, answer.packet.data(), answer.packet.size(), 0,
               reinterpret_cast<const sockaddr *>(&answer.peer), sizeof answer.peer) < 0) {
        ++m_counters.sendErrors;
        return;
    }
    ++m_counters.answersRelayed;
    m_counters.answerBytes += answer.packet.size();
    const nanoseconds late = now - answer.due;
    m_counters.lateTotal += late;
    m_counters.lateMax = std::max(m_counters.lateMax, late);
}

// Spreads the drops evenly (for 1%: the 100th answer, the 200th, ...), so
// every run over the same names loses the same answers.
bool Line::shouldDrop()
{
    const std::uint64_t before = m_answersSeen * m_options.dropPpm / 1000000;
    ++m_answersSeen;
    return m_answersSeen * m_options.dropPpm / 1000000 > before;
}

void Line::expireFlights(Clock::time_point now)
{
    // Answered entries go too, so that the oldest one left is always still
    // waiting and the loop wakes for it only.
    while (!m_sent.empty()) {
        const auto [sent, id] = m_sent.front();
        Flight &flight = m_flights[id];
        const bool waiting = flight.used && flight.sent == sent;
        if (waiting && sent + kServerPatience > now)
            return;
        m_sent.pop_front();
        if (waiting) {
            flight.used = false;
            --m_inFlight;
            ++m_counters.serverTimeouts;
        }
    }
}

bool Line::nextDeadline(Clock::time_point *deadline) const
{
    bool any = false;
    if (!m_answers.empty()) {
        *deadline = m_answers.top().due;
        any = true;
    }
    if (!m_sent.empty()) {
        const auto expiry = m_sent.front().first + kServerPatience;
        *deadline = any ? std::min(*deadline, expiry) : expiry;
        any = true;
    }
    return any;
}

int usage()
{
    fprintf(stderr, "usage: bench_line --hosts FILE --listen ADDR:PORT [--delay MS]"
                    " [--drop-answers PERCENT] [--window N]\n");
    return 2;
}

bool parseOptions(int argc, char *argv[], Options *options)
{
    bool haveListen = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        char *end = nullptr;
        if (option == "--hosts") {
            options->hostsFile = QFileInfo(QString::fromLocal8Bit(value)).absoluteFilePath();
        } else if (option == "--listen") {
            if (!parseAddress(value, &options->listen))
                return false;
            haveListen = true;
        } else if (option == "--delay") {
            const double ms = strtod(value.c_str(), &end);
            if (*end != '\0' || !(ms >= 0))
                return false;
            options->delay = nanoseconds(std::llround(ms * 1e6));
        } else if (option == "--drop-answers") {
            const double percent = strtod(value.c_str(), &end);
            if (*end != '\0' || !(percent >= 0 && percent <= 100))
                return false;
            options->dropPpm = std::uint64_t(std::llround(percent * 10000));
        } else if (option == "--window") {
            options->window = int(strtol(value.c_str(), &end, 10));
            if (*end != '\0' || options->window < 1 || options->window > 30000)
                return false;
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && haveListen && !options->hostsFile.isEmpty();
}

} // namespace

int main(int argc, char *argv[])
{
    Options options;
    if (!parseOptions(argc, argv, &options))
        return usage();
    if (!QFileInfo(options.hostsFile).isReadable()) {
        fprintf(stderr, "bench_line: cannot read %s\n", qPrintable(options.hostsFile));
        return 1;
    }

    const int listenFd = socket(AF_INET, SOCK_DGRAM, 0);
    if (bind(listenFd, reinterpret_cast<const sockaddr *>(&options.listen), sizeof options.listen) != 0) {
        fprintf(stderr, "bench_line: cannot listen on %s: %s\n", addressText(options.listen).c_str(),
                strerror(errno));
        return 1;
    }
    enlargeBuffers(listenFd);
    const int on = 1;
    setsockopt(listenFd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    socklen_t length = sizeof options.listen;
    getsockname(listenFd, reinterpret_cast<sockaddr *>(&options.listen), &length);

    kestrix::test::DnsServer server({QStringLiteral("addn-hosts=") + options.hostsFile});
    if (!server.isRunning()) {
        fprintf(stderr, "bench_line: dnsmasq: %s\n", qPrintable(server.error()));
        return 1;
    }
    sockaddr_in serverAddress = {};
    serverAddress.sin_family = AF_INET;
    serverAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    serverAddress.sin_port = htons(server.port());
    const int serverFd = socket(AF_INET, SOCK_DGRAM, 0);
    enlargeBuffers(serverFd);
    if (connect(serverFd, reinterpret_cast<const sockaddr *>(&serverAddress), sizeof serverAddress) != 0) {
        perror("bench_line: connect");
        return 1;
    }

    // Blocked only now: dnsmasq would inherit the mask and shrug off the
    // SIGTERM that stops it.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    const int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
    signal(SIGPIPE, SIG_IGN);
    // The default 50 µs of slack would be a tenth of a short delay's precision.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

    printf("ready %s\n", addressText(options.listen).c_str());
    fflush(stdout);

    Line line(options, listenFd, serverFd);
    line.run(signalFd);

    const Counters &c = line.counters();
    const auto count = [](const char *key, std::uint64_t value) {
        printf("%s %llu\n", key, static_cast<unsigned long long>(value));
    };
    count("queries", c.queries);
    count("query_bytes", c.queryBytes);
    count("queries_forwarded", c.queriesForwarded);
    count("answers_relayed", c.answersRelayed);
    count("answer_bytes", c.answerBytes);
    count("answers_dropped", c.answersDropped);
    count("answers_unmatched", c.answersUnmatched);
    count("server_timeouts", c.serverTimeouts);
    count("send_errors", c.sendErrors);
    printf("answer_late_mean_ms %.3f\nanswer_late_max_ms %.3f\n",
           c.answersRelayed ? double(c.lateTotal.count()) / 1e6 / double(c.answersRelayed) : 0.0,
           double(c.lateMax.count()) / 1e6);
    fflush(stdout);
    return 0;
}
