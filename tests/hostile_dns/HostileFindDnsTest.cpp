#include "app/MainWindowFixture.h"
#include "base/maintain/ReportData.h"
#include "hostile_dns/HostileDnsServer.h"
#include "support/QtPrinters.h"

#include <QPlainTextEdit>
#include <QRadioButton>

namespace kestrix {
namespace {

using test::DnsQuery;
using namespace test::dns;

// What the server makes of a PTR question for 192.0.2.N, by N. Each of these
// is answered at once, so the run needs no time-outs.
QByteArray answerFor(const DnsQuery &q)
{
    // The reverse name of 192.0.2.N begins with the label N, so the first label picks the case; a
    // question with no labels gives an empty N and falls through to the default answer.
    const QByteArray n = q.labels.value(0);
    const auto named = [&](const QList<QByteArray> &labels) {
        return reply(q, {record(pointer(kQuestionName), PTR, name(labels))});
    };
    if (n == "1")
        return named({"one", "example", "org"});
    if (n == "2")
        return named({"bad name", "example", "org"});
    if (n == "3")
        return named({"evil\n10.6.6.6", "example", "org"});
    if (n == "4")
        return named({"-lead", "example", "org"});
    if (n == "5")
        return named({"a#b", "example", "org"});
    if (n == "6")
        return named({QByteArray("nul\0byte", 8), "org"});
    if (n == "7")
        return named({QByteArray(60, 'a'), QByteArray(60, 'b'), QByteArray(60, 'c'), QByteArray(60, 'd'),
                      QByteArray(60, 'e')});
    if (n == "8")
        return named({"caf\xc3\xa9", "org"});
    if (n == "9") // truncated, and the connection closed over TCP
        return q.tcp ? QByteArray() : reply(q, {}, kAnswer | kTruncated);
    // Any other N, here 10, gets an owner pointer to offset 12 plus the question's length, which
    // is where this answer's own name starts, so the name refers to itself.
    const quint16 loop = quint16(12 + q.question.size());
    return reply(q, {record(pointer(loop), PTR, name("ten.example.org"))});
}

class HostileFindDns : public test::MainWindowFixture
{
};

TEST_F(HostileFindDns, NothingAHostileServerNamesJoinsTheTableOrTheHostsFile)
{
    test::HostileDnsServer server;
    ASSERT_TRUE(server.isRunning());
    server.setReply(answerFor);
    useNameServers(server.serverList());
    setLineUp(true);
    startWithHosts("10.0.0.1 www.example.org\n");
    ASSERT_TRUE(showActive());

    ui().optFindDns->setChecked(true);
    QStringList addresses;
    for (int n = 1; n <= 10; ++n)
        addresses << QStringLiteral("192.0.2.%1").arg(n);
    ui().txtHostName->setFocus();
    ui().txtHostName->setPlainText(addresses.join(u'\n'));
    QTest::keyClick(ui().txtHostName, Qt::Key_Return);
    ASSERT_TRUE(waitUntilUnlocked(20000));

    // The one well-formed answer shows the server was heard.
    EXPECT_EQ(window->report().names(ReportData::List::Add), QStringList{"192.0.2.1"});
    QStringList notFound = addresses.mid(1);
    notFound.sort(); // as the report lists them
    EXPECT_EQ(window->report().names(ReportData::List::NotFound), notFound);
    EXPECT_EQ(entries(), (QStringList{"one.example.org/192.0.2.1", "www.example.org/10.0.0.1"}));
    window->cmdSave_Click();
    EXPECT_EQ(test::readFile(systemPath("hosts")),
              "10.0.0.1 www.example.org\n# Added by Kestrix\n192.0.2.1 one.example.org\n");
}

} // namespace
} // namespace kestrix
