/*
 * Runs a loopback DNS server on a background thread that hands each parsed query to a
 * test-supplied Reply and sends back whatever bytes it returns, and offers helpers that assemble
 * DNS message pieces. The constructor binds UDP and TCP on one port and starts the thread; run
 * polls both sockets every 20 ms and passes ready ones to serveUdp or serveTcp, which both go
 * through replyTo. The Reply is shared with setReply under m_mutex, and m_stop ends the loop
 * before the destructor closes the sockets.
 */
#include "hostile_dns/HostileDnsServer.h"

#include "support/DnsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrix::test {

namespace {

// Big-endian; the caller must ensure at + 1 lies inside bytes.
quint16 read16(const QByteArray &bytes, qsizetype at)
{
    return quint16((uchar(bytes[at]) << 8) | uchar(bytes[at + 1]));
}

void append16(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xff));
}

// Reads exactly `size` bytes, waiting at most a second for each part.
bool readFully(int fd, char *into, qsizetype size)
{
    // Fails after a second without data, on end of stream or on error, so a client sending too
    // little stalls the loop for at most a second per wait.
    for (qsizetype done = 0; done < size;) {
        pollfd wait = {fd, POLLIN, 0};
        if (poll(&wait, 1, 1000) != 1)
            return false;
        const ssize_t n = recv(fd, into + done, size_t(size - done), 0);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The query's id and question; false when it holds no plain question.
bool parseQuery(const QByteArray &packet, DnsQuery *query)
{
    // Needs the 12-byte header and a question count of exactly 1; labels are read until their zero
    // byte, and any length over 63, such as a compression pointer, is refused.
    if (packet.size() < 12 || read16(packet, 4) != 1)
        return false;
    query->id = read16(packet, 0);
    qsizetype at = 12;
    while (at < packet.size() && packet[at] != 0) {
        const int length = uchar(packet[at]);
        if (length > 63 || at + 1 + length > packet.size())
            return false;
        query->labels.append(packet.mid(at + 1, length));
        at += 1 + length;
    }
    // at is the zero byte, so at + 5 covers it plus type and class; for a name ending at offset 20
    // the type is read at 21 and question spans bytes 12 to 24.
    if (at + 5 > packet.size())
        return false;
    query->type = read16(packet, at + 1);
    query->question = packet.mid(12, at + 5 - 12);
    return true;
}

} // namespace

HostileDnsServer::HostileDnsServer()
{
    // The TCP port must be the UDP one; another program may hold it.
    for (int attempt = 0; attempt < 10 && m_port == 0; ++attempt) {
        m_udp = bindLoopback(SOCK_DGRAM, 0);
        const quint16 port = boundPort(m_udp);
        m_tcp = bindLoopback(SOCK_STREAM, port);
        if (m_tcp >= 0 && listen(m_tcp, 8) == 0) {
            m_port = port;
            break;
        }
        close(m_udp);
        if (m_tcp >= 0)
            close(m_tcp);
        m_udp = m_tcp = -1;
    }
    if (m_port != 0)
        m_thread = std::thread([this] { run(); });
}

HostileDnsServer::~HostileDnsServer()
{
    // run sees m_stop within one 20 ms poll; the sockets are closed only after the join, so the
    // thread never polls a closed descriptor.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_port != 0) {
        close(m_udp);
        close(m_tcp);
    }
}

QString HostileDnsServer::serverList() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void HostileDnsServer::setReply(Reply reply)
{
    // Keeps the reply from being swapped while replyTo is calling it on the server thread.
    const std::lock_guard lock(m_mutex);
    m_reply = std::move(reply);
}

void HostileDnsServer::run()
{
    while (!m_stop) {
        pollfd fds[2] = {{m_udp, POLLIN, 0}, {m_tcp, POLLIN, 0}};
        // The short timeout bounds how long a stop request waits to be seen.
        if (poll(fds, 2, 20) <= 0)
            continue;
        if (fds[0].revents & POLLIN)
            serveUdp();
        if (fds[1].revents & POLLIN)
            serveTcp();
    }
}

QByteArray HostileDnsServer::replyTo(const QByteArray &packet, bool tcp)
{
    DnsQuery query;
    query.tcp = tcp;
    if (!parseQuery(packet, &query))
        return {};
    const std::lock_guard lock(m_mutex);
    // The lock is held while the test's reply runs, so a Reply must not call setReply.
    return m_reply ? m_reply(query) : QByteArray();
}

void HostileDnsServer::serveUdp()
{
    char buffer[65536];
    sockaddr_in from = {};
    socklen_t length = sizeof from;
    const ssize_t n = recvfrom(m_udp, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &length);
    if (n <= 0)
        return;
    const QByteArray reply = replyTo(QByteArray(buffer, n), false);
    // An empty reply sends nothing, so the client sees no answer at all.
    if (!reply.isEmpty())
        sendto(m_udp, reply.constData(), size_t(reply.size()), 0, reinterpret_cast<sockaddr *>(&from),
               length);
}

void HostileDnsServer::serveTcp()
{
    const int fd = accept(m_tcp, nullptr, nullptr);
    if (fd < 0)
        return;
    char prefix[2];
    if (readFully(fd, prefix, 2)) {
        // The two-byte prefix gives the length of the one query each connection carries; the
        // connection is closed after the reply.
        const qsizetype size = read16(QByteArray(prefix, 2), 0);
        QByteArray packet(size, '\0');
        if (readFully(fd, packet.data(), size)) {
            const QByteArray reply = replyTo(packet, true);
            for (qsizetype sent = 0; sent < reply.size();) {
                const ssize_t n =
                    send(fd, reply.constData() + sent, size_t(reply.size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
        }
    }
    close(fd);
}

namespace dns {

QByteArray header(quint16 id, quint16 flags, quint16 questions, quint16 answers)
{
    QByteArray bytes;
    // Six 16-bit fields; the authority and additional counts are always zero.
    for (const quint16 field : {id, flags, questions, answers, quint16(0), quint16(0)})
        append16(bytes, field);
    return bytes;
}

QByteArray name(const QList<QByteArray> &labels)
{
    QByteArray bytes;
    for (const QByteArray &label : labels) {
        // The length byte is the label's size as given, not checked against 63, so long or odd
        // labels go out unchanged.
        bytes.append(char(label.size()));
        bytes.append(label);
    }
    bytes.append('\0');
    return bytes;
}

QByteArray name(const QByteArray &dotted)
{
    return name(dotted.split('.'));
}

QByteArray pointer(quint16 offset)
{
    QByteArray bytes;
    // The top two bits mark a compression pointer; offset 12 gives 0xc00c.
    append16(bytes, quint16(0xc000 | offset));
    return bytes;
}

QByteArray record(const QByteArray &owner, quint16 type, const QByteArray &data)
{
    QByteArray bytes = owner;
    append16(bytes, type);
    append16(bytes, 1);                            // IN
    bytes.append(QByteArray::fromHex("0000012c")); // five minutes
    append16(bytes, quint16(data.size()));
    bytes.append(data);
    return bytes;
}

QByteArray reply(const DnsQuery &query, const QList<QByteArray> &records, quint16 flags)
{
    // The question is copied as it came, so a reply echoes the query's exact name bytes; the
    // question count is fixed at 1.
    QByteArray bytes = header(query.id, flags, 1, quint16(records.size())) + query.question;
    for (const QByteArray &record : records)
        bytes.append(record);
    return bytes;
}

QByteArray tcpFrame(const QByteArray &message)
{
    QByteArray bytes;
    append16(bytes, quint16(message.size()));
    return bytes + message;
}

} // namespace dns

} // namespace kestrix::test
