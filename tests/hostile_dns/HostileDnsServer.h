#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace kestrix::test {

// What the server read of a query.
struct DnsQuery
{
    quint16 id = 0;
    QByteArray question; // the question section as it came: name, type and class
    QList<QByteArray> labels;
    quint16 type = 0;
    bool tcp = false;
};

// A name server on 127.0.0.1 that answers each query with whatever the test
// makes of it, well-formed or not. It listens for UDP and, on the same port,
// for TCP, where c-ares asks again when an answer comes back truncated.
class HostileDnsServer
{
public:
    // The bytes to send back; none: no answer. Over TCP they are written as
    // they are, length prefix included (see tcpFrame), and the connection is
    // closed after them.
    using Reply = std::function<QByteArray(const DnsQuery &)>;

    HostileDnsServer();
    ~HostileDnsServer();
    HostileDnsServer(const HostileDnsServer &) = delete;
    HostileDnsServer &operator=(const HostileDnsServer &) = delete;

    bool isRunning() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QString serverList() const;
    void setReply(Reply reply);

private:
    void run();
    // The test's reply to `packet`; empty when it is no query at all.
    QByteArray replyTo(const QByteArray &packet, bool tcp);
    void serveUdp();
    void serveTcp();

    int m_udp = -1;
    int m_tcp = -1;
    quint16 m_port = 0;
    std::mutex m_mutex;
    Reply m_reply;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

// Pieces of DNS messages, put together as a test wants them, right or wrong.
namespace dns {

enum Type : quint16 { A = 1, CNAME = 5, PTR = 12, AAAA = 28 };

constexpr quint16 kAnswer = 0x8180;    // a reply, recursion desired and available, no error
constexpr quint16 kTruncated = 0x0200; // TC: ask again over TCP

QByteArray header(quint16 id, quint16 flags, quint16 questions, quint16 answers);
// A name from its labels as they are, whatever bytes they hold.
QByteArray name(const QList<QByteArray> &labels);
QByteArray name(const QByteArray &dotted);
// A pointer to a name at `offset` in the message.
QByteArray pointer(quint16 offset);
QByteArray record(const QByteArray &owner, quint16 type, const QByteArray &data);
// A whole reply to `query`: its header, its question, then `records`.
QByteArray reply(const DnsQuery &query, const QList<QByteArray> &records, quint16 flags = kAnswer);
// A message as TCP carries it, behind its length.
QByteArray tcpFrame(const QByteArray &message);

// Where a reply's question name starts, for a pointer back to it.
constexpr quint16 kQuestionName = 12;

} // namespace dns

} // namespace kestrix::test
