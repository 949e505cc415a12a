#include "base/resolve/AresResolver.h"
#include "support/DnsServer.h"
#include "support/QtPrinters.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace kestrix {
namespace {

using test::DnsServer;

QStringList zone()
{
    QStringList config = {
        QStringLiteral("address=/ready.example.org/192.0.2.254"),
        QStringLiteral("address=/one.example.org/192.0.2.1"),
        QStringLiteral("address=/multi.example.org/192.0.2.11"),
        QStringLiteral("address=/multi.example.org/192.0.2.12"),
        QStringLiteral("address=/multi.example.org/192.0.2.13"),
        QStringLiteral("host-record=v6only.example.org,2001:db8::6"),
        QStringLiteral("host-record=both.example.org,192.0.2.20,2001:db8::20"),
        QStringLiteral("ptr-record=1.2.0.192.in-addr.arpa,one.example.org"),
        QStringLiteral("ptr-record=66.2.0.192.in-addr.arpa,-dash.example.org"),
        QStringLiteral("ptr-record=67.2.0.192.in-addr.arpa,semi;colon.example.org"),
    };
    for (int i = 0; i < 200; ++i)
        config << QStringLiteral("address=/n%1.example.org/10.0.%2.%3").arg(i).arg(i / 100).arg(i % 100);
    return config;
}

class ResolverTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_server = new DnsServer(zone()); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_server->isRunning()) << s_server->error().toStdString();
        m_resolver = makeResolver(s_server->serverList());
    }

    static std::unique_ptr<AresResolver> makeResolver(const QString &servers,
                                                      AresResolver::Options options = {})
    {
        QString error;
        auto resolver = AresResolver::create(options, &error);
        EXPECT_TRUE(resolver) << error.toStdString();
        EXPECT_TRUE(resolver->setServers(servers, &error)) << error.toStdString();
        return resolver;
    }

    // Runs one look-up to its end on the event loop.
    static std::optional<LookupAnswer> lookup(Resolver &resolver, bool reverse, const QString &query)
    {
        std::optional<LookupAnswer> answer;
        const auto done = [&](const LookupAnswer &a) { answer = a; };
        if (reverse)
            resolver.GetHostByIP(query, nullptr, done);
        else
            resolver.GetIPByHost(query, nullptr, done);
        EXPECT_FALSE(answer) << "answers never arrive inside the call";
        (void)QTest::qWaitFor([&] { return answer.has_value(); }, 20000);
        return answer;
    }

    static inline DnsServer *s_server = nullptr;
    std::unique_ptr<AresResolver> m_resolver;
};

struct LookupCase
{
    const char *label;
    bool reverse;
    QString query;
    QStringList answers; // empty: not found; several: the answer is any one, `all` is the set
};

class ResolverLookups : public ResolverTest, public ::testing::WithParamInterface<LookupCase>
{
};

TEST_P(ResolverLookups, AnswersFromTheNameServer)
{
    const LookupCase &c = GetParam();
    const auto answer = lookup(*m_resolver, c.reverse, c.query);
    ASSERT_TRUE(answer) << "no answer in time";
    EXPECT_FALSE(answer->noAnswer) << "the name server answered";
    if (c.answers.isEmpty()) {
        EXPECT_EQ(answer->text, QString());
        return;
    }
    EXPECT_TRUE(c.answers.contains(answer->text)) << answer->text.toStdString();
    if (!c.reverse) {
        QStringList all = answer->all;
        all.sort();
        EXPECT_EQ(all, c.answers);
        EXPECT_EQ(answer->text, answer->all.first());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResolverLookups,
    ::testing::Values(LookupCase{"Found", false, "one.example.org", {"192.0.2.1"}},
                      LookupCase{"NameInOtherCase", false, "ONE.Example.ORG", {"192.0.2.1"}},
                      LookupCase{"SeveralAddresses",
                                 false,
                                 "multi.example.org",
                                 {"192.0.2.11", "192.0.2.12", "192.0.2.13"}},
                      LookupCase{"Ipv6OnlyWhenNoIpv4", false, "v6only.example.org", {"2001:db8::6"}},
                      LookupCase{"Ipv4BeforeIpv6", false, "both.example.org", {"192.0.2.20"}},
                      LookupCase{"NotFound", false, "missing.example.org", {}},
                      LookupCase{"BadName", false, "bad name..example.org", {}},
                      LookupCase{"AddressLiteralIsItsOwnAnswer", false, "192.0.2.77", {"192.0.2.77"}},
                      LookupCase{"ReverseFound", true, "192.0.2.1", {"one.example.org"}},
                      LookupCase{"ReverseIpv6", true, "2001:db8::6", {"v6only.example.org"}},
                      LookupCase{"ReverseWithoutRecord", true, "192.0.2.99", {}},
                      LookupCase{"ReverseOfAName", true, "one.example.org", {}},
                      LookupCase{"ReverseOfShortForm", true, "192.2", {}},
                      LookupCase{"ReverseOfAddressWithBlank", true, " 192.0.2.1", {}},
                      LookupCase{"ReverseNameStartingWithDash", true, "192.0.2.66", {}},
                      LookupCase{"ReverseNameWithBadCharacter", true, "192.0.2.67", {}}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(ResolverTest, SomeQuestionsAreAnsweredWithoutAskingAServer)
{
    // Pointed at a server that never answers: only an answer made without
    // asking can arrive quickly.
    test::SilentServer silent;
    auto resolver = makeResolver(silent.serverList());
    const struct
    {
        bool reverse;
        const char *query;
        const char *answer;
    } cases[] = {
        {true, "not-an-address", ""}, {false, "localhost", ""}, {false, "LocalHost.", ""},
        {false, "www.localhost", ""}, {false, "", ""},          {false, "2001:DB8::1", "2001:db8::1"}};
    for (const auto &c : cases) {
        QElapsedTimer clock;
        clock.start();
        const auto answer = lookup(*resolver, c.reverse, QString::fromLatin1(c.query));
        ASSERT_TRUE(answer) << c.query;
        EXPECT_EQ(answer->text, QString::fromLatin1(c.answer)) << c.query;
        EXPECT_LT(clock.elapsed(), 250) << c.query;
    }
}

struct DeadServerCase
{
    const char *label;
    enum { Silent, NothingListens, Refuses } server;
};

class ResolverDeadServer : public ResolverTest, public ::testing::WithParamInterface<DeadServerCase>
{
};

// A name server that does not answer is no word on the name: the look-up
// ends without an address, and says it had no answer and why.
TEST_P(ResolverDeadServer, EndsWithoutAnAnswerWithinTheTimeOutWhileTheEventLoopRuns)
{
    test::SilentServer silent;
    const bool isSilent = GetParam().server == DeadServerCase::Silent;
    const QString servers = isSilent ? silent.serverList()
                            : GetParam().server == DeadServerCase::Refuses
                                ? s_server->serverList() // it asks no one about example.net
                                : test::loopbackServer(test::unusedPort());
    AresResolver::Options quick;
    quick.timeoutMs = 300;
    auto resolver = makeResolver(servers, quick);

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    QElapsedTimer clock;
    clock.start();
    const auto answer = lookup(*resolver, false, QStringLiteral("one.example.net"));
    const qint64 elapsed = clock.elapsed();

    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text, QString());
    EXPECT_TRUE(answer->noAnswer);
    EXPECT_FALSE(answer->trouble.isEmpty());
    // Two tries, the second at twice the first's time-out, then the AAAA
    // question is not asked of a server that did not answer.
    EXPECT_LT(elapsed, 3000);
    if (isSilent) {
        EXPECT_GE(elapsed, 800);
        EXPECT_GE(ticks, 20) << "the event loop must keep running while a look-up waits";
    }
    EXPECT_EQ(resolver->inFlight(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, ResolverDeadServer,
                         ::testing::Values(DeadServerCase{"Silent", DeadServerCase::Silent},
                                           DeadServerCase{"NothingListens", DeadServerCase::NothingListens},
                                           DeadServerCase{"Refuses", DeadServerCase::Refuses}),
                         [](const auto &info) { return std::string(info.param.label); });

// Asked for one family, a name gives only addresses of that family, and
// none is no word of trouble.
TEST_F(ResolverTest, EachFamilyIsAskedOnItsOwn)
{
    const struct
    {
        const char *name;
        AddressFamily family;
        const char *answer;
    } cases[] = {
        {"both.example.org", AddressFamily::V4, "192.0.2.20"},
        {"both.example.org", AddressFamily::V6, "2001:db8::20"},
        {"v6only.example.org", AddressFamily::V4, ""},
        {"v6only.example.org", AddressFamily::V6, "2001:db8::6"},
        {"one.example.org", AddressFamily::V6, ""},
    };
    for (const auto &c : cases) {
        std::optional<LookupAnswer> answer;
        m_resolver->GetIPByHost(QString::fromLatin1(c.name), c.family, nullptr,
                                [&](const LookupAnswer &a) { answer = a; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 20000)) << c.name;
        EXPECT_EQ(answer->text, QString::fromLatin1(c.answer)) << c.name;
        EXPECT_EQ(answer->all.size(), *c.answer ? 1 : 0) << c.name;
        EXPECT_FALSE(answer->noAnswer) << c.name;
    }
}

// A name is asked as it stands: the search domains of the machine's
// resolver configuration are never added, so a name server that answers
// for names under them cannot "find" a name that is gone.
TEST_F(ResolverTest, NoSearchDomainIsAdded)
{
    DnsServer corp({"address=/corp.example.org/192.0.2.250"});
    ASSERT_TRUE(corp.isRunning()) << corp.error().toStdString();
    QTemporaryDir dir;
    const QString resolvConf = dir.filePath("resolv.conf");
    QFile file(resolvConf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("search corp.example.org\noptions ndots:5\nnameserver 127.0.0.1\n");
    file.close();
    AresResolver::Options options;
    options.resolvConf = resolvConf;
    options.upstreamResolvConf = dir.filePath("none");
    auto resolver = makeResolver(corp.serverList(), options);
    for (const char *name : {"gone.example.org", "printer"}) {
        const auto answer = lookup(*resolver, false, QString::fromLatin1(name));
        ASSERT_TRUE(answer) << name;
        EXPECT_EQ(answer->text, QString()) << name;
    }
    for (const QString &asked : corp.askedNames())
        EXPECT_FALSE(asked.endsWith(u"corp.example.org")) << asked.toStdString();
}

TEST_F(ResolverTest, ManyLookupsInFlightEachGetTheirOwnAnswer)
{
    constexpr int count = 200;
    QList<QString> answers(count);
    int done = 0;
    for (int i = 0; i < count; ++i) {
        m_resolver->GetIPByHost(QStringLiteral("n%1.example.org").arg(i), nullptr,
                                [&, i](const LookupAnswer &a) {
                                    answers[i] = a.text;
                                    ++done;
                                });
    }
    EXPECT_EQ(m_resolver->inFlight(), count);
    (void)QTest::qWaitFor([&] { return done == count; }, 20000);
    ASSERT_EQ(done, count);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(answers[i], QStringLiteral("10.0.%1.%2").arg(i / 100).arg(i % 100)) << "look-up " << i;
}

// Asks for n0 .. n(count-1) at once and waits for every answer.
QStringList lookupMany(Resolver &resolver, int count)
{
    QStringList answers;
    for (int i = 0; i < count; ++i)
        answers << QString();
    int done = 0;
    for (int i = 0; i < count; ++i) {
        resolver.GetIPByHost(QStringLiteral("n%1.example.org").arg(i), nullptr,
                             [&, i](const LookupAnswer &a) {
                                 answers[i] = a.text;
                                 ++done;
                             });
    }
    (void)QTest::qWaitFor([&] { return done == count; }, 20000);
    return answers;
}

QStringList servedAddresses(int count)
{
    QStringList addresses;
    for (int i = 0; i < count; ++i)
        addresses << QStringLiteral("10.0.%1.%2").arg(i / 100).arg(i % 100);
    return addresses;
}

// Every tenth answer is lost on the way. c-ares alone would wait a minute
// for each; the resolver asks again once later answers have come back.
TEST_F(ResolverTest, LostAnswersAreAskedForAgainAndFound)
{
    test::DelayingRelay lossy(s_server->port(), 20, 10);
    auto resolver = makeResolver(lossy.serverList(), {60000, 1});
    EXPECT_EQ(lookupMany(*resolver, 100), servedAddresses(100));
    EXPECT_GE(resolver->retries(), 10);
}

// Once every look-up has its answer nothing more goes out: the queries that
// were taken for lost and asked again are not sent a third time when
// c-ares's own time-out comes.
TEST_F(ResolverTest, NothingMoreGoesOutOnceEveryLookUpHasItsAnswer)
{
    test::DelayingRelay lossy(s_server->port(), 20, 10);
    AresResolver::Options quick;
    quick.timeoutMs = 300;
    auto resolver = makeResolver(lossy.serverList(), quick);
    EXPECT_EQ(lookupMany(*resolver, 100), servedAddresses(100));
    ASSERT_GE(resolver->retries(), 10);
    // Counted where the queries arrive, once those sent just before the last
    // answer have got there (on a busy machine the relay may read them late);
    // a third try from c-ares's 300 ms time-out would come after that.
    QTest::qWait(100);
    const int asked = lossy.queriesTaken();
    QTest::qWait(1200); // c-ares's first time-out and its second try
    EXPECT_EQ(lossy.queriesTaken(), asked);
}

// Answers that come back slowly, but as they were asked, are waited for: no
// query goes out twice.
TEST_F(ResolverTest, SlowAnswersInTheirTurnBringNoSecondQuery)
{
    test::DelayingRelay slow(s_server->port(), 300);
    auto resolver = makeResolver(slow.serverList());
    EXPECT_EQ(lookupMany(*resolver, 200), servedAddresses(200));
    EXPECT_EQ(resolver->retries(), 0);
}

// On a line of little bandwidth the answers queue up and each comes later
// than the one before, far beyond the first round trips: as long as they
// keep coming in the order asked, none of them is taken for lost.
TEST_F(ResolverTest, AnswersQueuedOnANarrowLineBringNoSecondQuery)
{
    test::DelayingRelay narrow(s_server->port(), 100, 0, 20);
    auto resolver = makeResolver(narrow.serverList());
    EXPECT_EQ(lookupMany(*resolver, 60), servedAddresses(60));
    EXPECT_EQ(resolver->retries(), 0);
}

// Until the line has shown what it carries, only the first flight goes out;
// the rest wait their turn, in the order asked.
TEST_F(ResolverTest, LookUpsBeyondTheWindowWaitTheirTurn)
{
    test::SilentServer silent;
    auto resolver = makeResolver(silent.serverList());
    const int asked = LookupWindow::kFirstFlight + 100;
    for (int i = 0; i < asked; ++i)
        resolver->GetIPByHost(QStringLiteral("n%1.example.org").arg(i), nullptr, [](const LookupAnswer &) {});
    EXPECT_EQ(resolver->inFlight(), asked);
    EXPECT_EQ(resolver->onTheWire(), LookupWindow::kFirstFlight);
    resolver->cancelAll();
    EXPECT_EQ(resolver->onTheWire(), 0);
}

// A line that takes queries slower than they are given to it (a modem) keeps
// them in the machine's queue: the first flight stops while that queue is
// long and goes on as the line takes them, answered or not.
TEST_F(ResolverTest, AQueueToTheLineThatStaysLongPacesTheFirstFlight)
{
    test::SilentServer silent;
    AresResolver::Options options;
    // Each query waits as the system counts it, until the test's line takes it.
    constexpr int kQueuedQuery = 832;
    int taken = 0;
    const AresResolver *watched = nullptr;
    options.unsentBytes = [&](int) { return (watched->onTheWire() - taken) * kQueuedQuery; };
    auto resolver = makeResolver(silent.serverList(), options);
    watched = resolver.get();
    for (int i = 0; i < 100; ++i)
        resolver->GetIPByHost(QStringLiteral("n%1.example.org").arg(i), nullptr, [](const LookupAnswer &) {});
    const int first = resolver->onTheWire();
    EXPECT_GT(first, 1);
    EXPECT_LT(first, 40) << "about 16 KB of queries";

    taken = 10;
    EXPECT_TRUE(QTest::qWaitFor([&] { return resolver->onTheWire() == first + 10; }, 1000));
    QTest::qWait(20);
    EXPECT_EQ(resolver->onTheWire(), first + 10) << "no more than the line took";
    taken = 100;
    EXPECT_TRUE(QTest::qWaitFor([&] { return resolver->onTheWire() == 100; }, 1000));
    resolver->cancelAll();
}

TEST_F(ResolverTest, CancelDropsEveryLookUpInFlight)
{
    test::SilentServer silent;
    auto resolver = makeResolver(silent.serverList());
    int called = 0;
    for (int i = 0; i < 50; ++i)
        resolver->GetIPByHost(QStringLiteral("n%1.example.org").arg(i), nullptr,
                              [&](const LookupAnswer &) { ++called; });
    // One answer is already waiting to go out when the cancel comes.
    resolver->GetIPByHost(QStringLiteral("192.0.2.5"), nullptr, [&](const LookupAnswer &) { ++called; });
    ASSERT_EQ(resolver->inFlight(), 51);

    resolver->cancelAll();
    EXPECT_EQ(resolver->inFlight(), 0);
    QTest::qWait(200);
    EXPECT_EQ(called, 0);

    // With nothing in flight the servers can change, and look-ups work again.
    QString error;
    ASSERT_TRUE(resolver->setServers(s_server->serverList(), &error)) << error.toStdString();
    const auto answer = lookup(*resolver, false, QStringLiteral("one.example.org"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text, QStringLiteral("192.0.2.1"));
}

TEST_F(ResolverTest, NoAnswerForACallerThatIsGone)
{
    bool called = false;
    {
        QObject caller;
        m_resolver->GetIPByHost(QStringLiteral("one.example.org"), &caller,
                                [&](const LookupAnswer &) { called = true; });
    }
    (void)QTest::qWaitFor([&] { return m_resolver->inFlight() == 0; }, 20000);
    EXPECT_FALSE(called);
}

TEST_F(ResolverTest, ServersCannotChangeWhileLookUpsAreInFlight)
{
    m_resolver->GetIPByHost(QStringLiteral("one.example.org"), nullptr, [](const LookupAnswer &) {});
    QString error;
    EXPECT_FALSE(m_resolver->setServers(QStringLiteral("127.0.0.1"), &error));
    EXPECT_FALSE(error.isEmpty());
    (void)QTest::qWaitFor([&] { return m_resolver->inFlight() == 0; }, 20000);
}

TEST(NameServerList, ParsesAddressesAndPorts)
{
    QString error;
    const auto servers =
        parseNameServers(QStringLiteral("127.0.0.1, 10.1.2.3:5353,[::1]:53000,2001:db8::1"), &error);
    ASSERT_EQ(servers.size(), 4) << error.toStdString();
    EXPECT_EQ(servers[0].address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(servers[0].port, 53);
    EXPECT_EQ(servers[1].port, 5353);
    EXPECT_EQ(servers[2].address, QStringLiteral("::1"));
    EXPECT_EQ(servers[2].port, 53000);
    EXPECT_EQ(servers[3].address, QStringLiteral("2001:db8::1"));
    EXPECT_EQ(servers[3].port, 53);
}

TEST(NameServerList, RefusesAnyBadEntry)
{
    for (const char *list : {"", "ns.example.org", "127.0.0.1:0", "127.0.0.1:65536", "127.0.0.1:x", "[::1]",
                             "127.0.0.1,,10.0.0.1", "1.2.3"}) {
        QString error;
        EXPECT_TRUE(parseNameServers(QString::fromLatin1(list), &error).isEmpty()) << list;
        EXPECT_FALSE(error.isEmpty()) << list;
    }
}

TEST(HostNameCheck, AcceptsOnlyWhatAHostsFileLineCanHold)
{
    EXPECT_TRUE(isValidHostName(QStringLiteral("www.example.org")));
    EXPECT_TRUE(isValidHostName(QStringLiteral("_sip._udp.Example-1.org.")));
    EXPECT_TRUE(isValidHostName(QString(253, u'a')));
    EXPECT_FALSE(isValidHostName(QString(254, u'a')));
    EXPECT_FALSE(isValidHostName(QString()));
    EXPECT_FALSE(isValidHostName(QStringLiteral("-lead.example.org")));
    for (const char *bad : {"a b", "a\tb", "a\nb", "a#b", "a;b", "a/b", "ä.example"})
        EXPECT_FALSE(isValidHostName(QString::fromUtf8(bad))) << bad;
}

} // namespace
} // namespace kestrix
