/*
 * Runs a c-ares based resolver against a local DNS server whose reply function each case sets, and
 * checks that a hostile or malformed reply gives an answer with empty text and no addresses. Each
 * parameterised case first looks up with its hostile reply. It then switches the same server to a
 * good reply and expects that look-up to succeed, which ties the failure to the reply's content.
 * SetUp points a fresh resolver at the fixture's server, and lookup blocks by spinning the Qt
 * event loop until the callback has fired.
 */
#include "base/resolve/AresResolver.h"
#include "hostile_dns/HostileDnsServer.h"
#include "support/QtPrinters.h"

#include <QTest>
#include <gtest/gtest.h>

namespace kestrix {
namespace {

using test::DnsQuery;
using test::HostileDnsServer;
using namespace test::dns;

// The look-ups every case makes: the name of an address, as Find Dns asks
// it, and the addresses of a name.
const QString kAddress = QStringLiteral("192.0.2.1");
const QString kName = QStringLiteral("one.example.org");

// Builds one well-formed record owned by a pointer back to the question's name: a PTR name for PTR
// questions, an AAAA record for AAAA, and an A record for every other type.
QByteArray goodRecord(const DnsQuery &q)
{
    switch (q.type) {
    case PTR:
        return record(pointer(kQuestionName), PTR, name("one.example.org"));
    case AAAA:
        return record(pointer(kQuestionName), AAAA, QByteArray::fromHex("20010db8000000000000000000000001"));
    default:
        return record(pointer(kQuestionName), A, QByteArray::fromHex("c0000201"));
    }
}

QByteArray good(const DnsQuery &q)
{
    return reply(q, {goodRecord(q)});
}

// A PTR answer naming `labels`, as they are on the wire.
HostileDnsServer::Reply ptrNamed(const QList<QByteArray> &labels)
{
    return
        [labels](const DnsQuery &q) { return reply(q, {record(pointer(kQuestionName), PTR, name(labels))}); };
}

// An answer holding `record` whatever the question.
HostileDnsServer::Reply answering(QByteArray owner, quint16 type, QByteArray data)
{
    // owner, type and data are captured by value, so the record is the same whatever name or type
    // was asked.
    return [=](const DnsQuery &q) { return reply(q, {record(owner, type, data)}); };
}

// Truncated over UDP, and over TCP whatever `tcp` makes of the good answer.
HostileDnsServer::Reply truncatedThen(std::function<QByteArray(const QByteArray &frame)> tcp)
{
    return [tcp](const DnsQuery &q) {
        // Over UDP the reply carries the good record with the truncated flag set, which sends the
        // resolver to TCP. There `tcp` gets the good reply already framed for TCP and may cut it
        // short or drop it.
        return q.tcp ? tcp(tcpFrame(good(q))) : reply(q, {goodRecord(q)}, kAnswer | kTruncated);
    };
}

struct HostileCase
{
    const char *label;
    bool reverse; // a PTR look-up of kAddress, else an address look-up of kName
    HostileDnsServer::Reply reply;
};

// Lets gtest print a case by its label rather than as raw bytes.
void PrintTo(const HostileCase &c, std::ostream *os)
{
    *os << c.label;
}

class HostileReplies : public ::testing::TestWithParam<HostileCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.isRunning());
        QString error;
        // Short time-outs: replies that c-ares drops are waited out.
        m_resolver = AresResolver::create({300, 2}, &error);
        ASSERT_TRUE(m_resolver) << error.toStdString();
        ASSERT_TRUE(m_resolver->setServers(m_server.serverList(), &error)) << error.toStdString();
    }

    // Starts one look-up and spins the event loop until the callback stores an answer or 20
    // seconds pass. An empty optional means the callback never ran, and callers assert on that
    // instead of on the wait's result.
    std::optional<LookupAnswer> lookup(bool reverse)
    {
        std::optional<LookupAnswer> answer;
        const auto done = [&](const LookupAnswer &a) { answer = a; };
        if (reverse)
            m_resolver->GetHostByIP(kAddress, nullptr, done);
        else
            m_resolver->GetIPByHost(kName, nullptr, done);
        (void)QTest::qWaitFor([&] { return answer.has_value(); }, 20000);
        return answer;
    }

    HostileDnsServer m_server;
    std::unique_ptr<AresResolver> m_resolver;
};

TEST_P(HostileReplies, CountAsNotFoundWhileAGoodReplyIsFound)
{
    const HostileCase &c = GetParam();
    m_server.setReply(c.reply);
    const auto hostile = lookup(c.reverse);
    ASSERT_TRUE(hostile) << "no answer in time";
    EXPECT_EQ(hostile->text, QString());
    EXPECT_EQ(hostile->all, QStringList());

    // The same server and resolver, answering well: the case above failed
    // only for what the reply held.
    m_server.setReply(good);
    const auto found = lookup(c.reverse);
    ASSERT_TRUE(found) << "no answer in time";
    EXPECT_EQ(found->text, c.reverse ? kName : QStringLiteral("192.0.2.1"));
}

TEST_F(HostileReplies, TruncatedGoodReplyIsFoundOverTcp)
{
    // The TCP cases below fail for what TCP carries, not for a lack of it.
    std::atomic<int> overTcp = 0;
    const auto overTcpGood = truncatedThen([](const QByteArray &frame) { return frame; });
    // Counts each query that arrives over TCP before passing it on. Two look-ups, reverse and
    // forward, each retried once over TCP, give the expected 2.
    m_server.setReply([&](const DnsQuery &q) {
        overTcp += q.tcp;
        return overTcpGood(q);
    });
    for (const bool reverse : {true, false}) {
        const auto answer = lookup(reverse);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->text, reverse ? kName : QStringLiteral("192.0.2.1"));
    }
    EXPECT_EQ(overTcp, 2);
}

// The generator at the end turns each case's label into its test name, so labels must be unique
// and usable as gtest names.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileReplies,
    ::testing::Values(
        // PTR names no hosts file line may hold.
        HostileCase{"Blank", true, ptrNamed({"bad name", "example", "org"})},
        HostileCase{"Newline", true, ptrNamed({"bad\nname", "example", "org"})},
        HostileCase{"Hash", true, ptrNamed({"a#b", "example", "org"})},
        HostileCase{"Slash", true, ptrNamed({"a/b", "example", "org"})},
        HostileCase{"LeadingDash", true, ptrNamed({"-lead", "example", "org"})},
        HostileCase{"ThreeHundredCharacters", true,
                    ptrNamed({QByteArray(60, 'a'), QByteArray(60, 'b'), QByteArray(60, 'c'),
                              QByteArray(60, 'd'), QByteArray(60, 'e')})},
        HostileCase{"NulByte", true, ptrNamed({QByteArray("a\0b", 3), "example", "org"})},
        HostileCase{"NonAscii", true, ptrNamed({"caf\xc3\xa9", "example", "org"})},
        HostileCase{"DotInsideALabel", true, ptrNamed({"a.b", "example", "org"})},
        HostileCase{"EmptyName", true, ptrNamed({})},
        // Addresses that are not an answer to the question.
        HostileCase{"AddressOfAnotherName", false,
                    answering(name("other.example.org"), A, QByteArray(4, '\1'))},
        HostileCase{"AddressOfTheOtherFamily", false,
                    [](const DnsQuery &q) {
                        // A question for A gets an AAAA record and any other question, AAAA
                        // included, gets an A record, so neither family answers its own question.
                        return q.type == A
                                   ? reply(q, {record(pointer(kQuestionName), AAAA, QByteArray(16, '\1'))})
                                   : reply(q, {record(pointer(kQuestionName), A, QByteArray(4, '\1'))});
                    }},
        HostileCase{"ShortAddress", false, answering(pointer(kQuestionName), A, QByteArray(3, '\1'))},
        HostileCase{"LongAddress", false, answering(pointer(kQuestionName), A, QByteArray(5, '\1'))},
        HostileCase{"SixteenByteA", false, answering(pointer(kQuestionName), A, QByteArray(16, '\1'))},
        // Truncated, and TCP no better.
        HostileCase{"TcpCutShort", true,
                    truncatedThen([](const QByteArray &frame) { return frame.left(20); })},
        HostileCase{"TcpClosedUnanswered", true,
                    truncatedThen([](const QByteArray &) { return QByteArray(); })},
        HostileCase{"TcpWithABadName", true,
                    [](const DnsQuery &q) {
                        // Over UDP the answer is empty and truncated; only the TCP retry carries a
                        // name, and that name holds a blank.
                        const QByteArray bad = ptrNamed({"bad name", "example", "org"})(q);
                        return q.tcp ? tcpFrame(bad) : reply(q, {}, kAnswer | kTruncated);
                    }},
        HostileCase{"TcpCutShortForAddresses", false,
                    truncatedThen([](const QByteArray &frame) { return frame.left(frame.size() - 2); })},
        // Malformed.
        HostileCase{"WrongId", true,
                    [](DnsQuery q) {
                        // Flipping the lowest bit makes the reply's ID differ from the query's by
                        // one.
                        q.id ^= 1;
                        return good(q);
                    }},
        HostileCase{"WrongQuestion", true,
                    [](DnsQuery q) {
                        // The question section is swapped for one about another address, so the
                        // good record answers a question that was not asked.
                        q.question = name("2.2.0.192.in-addr.arpa") + QByteArray::fromHex("000c0001");
                        return good(q);
                    }},
        HostileCase{"PointerLoopInTheAnswer", true,
                    [](const DnsQuery &q) {
                        // Offset 12 plus the question's length lands just past the header and
                        // question, on this answer's own owner name, so the pointer names itself.
                        const quint16 owner = quint16(12 + q.question.size());
                        return reply(q, {record(pointer(owner), PTR, name("one.example.org"))});
                    }},
        HostileCase{"PointerLoopInThePtrName", true,
                    [](const DnsQuery &q) {
                        // The name's second label points back at its first.
                        const quint16 rdata = quint16(12 + q.question.size() + 12);
                        // The second 12 skips the record's two-byte owner pointer and its ten
                        // bytes of type, class, TTL and data length, landing on the rdata where
                        // \3one begins.
                        return reply(q, {record(pointer(kQuestionName), PTR, "\3one" + pointer(rdata))});
                    }},
        HostileCase{"MoreAnswersCountedThanPresent", true,
                    [](const DnsQuery &q) {
                        QByteArray bytes = good(q);
                        // Byte 7 is the low byte of the header's answer count, so the reply claims
                        // three answers but holds one.
                        bytes[7] = 3;
                        return bytes;
                    }},
        HostileCase{"MoreAddressesCountedThanPresent", false,
                    [](const DnsQuery &q) {
                        QByteArray bytes = good(q);
                        // Here the answer count claims two addresses where only one record
                        // follows.
                        bytes[7] = 2;
                        return bytes;
                    }},
        HostileCase{"ShorterThanItsHeader", true, [](const DnsQuery &q) { return good(q).left(10); }},
        HostileCase{"RecordCutShort", false, [](const DnsQuery &q) { return good(q).chopped(2); }}),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
} // namespace kestrix
