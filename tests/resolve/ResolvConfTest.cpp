#include "base/resolve/AresResolver.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kestrix {
namespace {

// systemd-resolved's stub file as it ships: the stub alone, with its options.
constexpr const char *kStubOnly =
    "# This is /run/systemd/resolve/stub-resolv.conf managed by man:systemd-resolved(8).\n"
    "nameserver 127.0.0.53\n"
    "options edns0 trust-ad\n"
    "search .\n";
// The file systemd-resolved writes of the servers the stub forwards to.
constexpr const char *kUpstream =
    "# This is /run/systemd/resolve/resolv.conf managed by man:systemd-resolved(8).\n"
    "nameserver 192.0.2.1\n"
    "nameserver 198.51.100.2\n"
    "search example.org\n";

struct ResolvConfCase
{
    const char *label;
    const char *resolvConf;
    const char *upstream; // nullptr: no such file
    const char *firstServer;
};

void PrintTo(const ResolvConfCase &c, std::ostream *os)
{
    *os << c.label;
}

class ResolvConfChoice : public ::testing::TestWithParam<ResolvConfCase>
{
};

// The resolver is only created and asked for its first server: no query
// goes anywhere, and none of these addresses is ever asked.
TEST_P(ResolvConfChoice, AsksTheServersBehindTheStubOnly)
{
    const ResolvConfCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AresResolver::Options options;
    options.resolvConf = dir.filePath("resolv.conf");
    options.upstreamResolvConf = dir.filePath("systemd-resolv.conf");
    test::writeFile(options.resolvConf, c.resolvConf);
    if (c.upstream)
        test::writeFile(options.upstreamResolvConf, c.upstream);

    QString error;
    const auto resolver = AresResolver::create(options, &error);
    ASSERT_TRUE(resolver) << error.toStdString();
    const std::optional<NameServer> first = resolver->firstServer();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->address, QString::fromLatin1(c.firstServer));
    EXPECT_EQ(first->port, 53);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Files, ResolvConfChoice,
    ::testing::Values(
        ResolvConfCase{"StubOnlyGivesTheUpstreamServers", kStubOnly, kUpstream, "192.0.2.1"},
        ResolvConfCase{"BothStubAddressesGiveTheUpstreamServers",
                       "nameserver 127.0.0.53\n\tnameserver   127.0.0.54  \n", kUpstream, "192.0.2.1"},
        // A server of the user's own beside the stub: the file is taken as it is.
        ResolvConfCase{"StubAndARealServerStay", "nameserver 127.0.0.53\nnameserver 192.0.2.9\n", kUpstream,
                       "127.0.0.53"},
        ResolvConfCase{"NoStubStays", "nameserver 198.51.100.7\n", kUpstream, "198.51.100.7"},
        // Nothing better to ask: the stub stays.
        ResolvConfCase{"NoUpstreamFile", kStubOnly, nullptr, "127.0.0.53"},
        ResolvConfCase{"EmptyUpstreamFile", kStubOnly, "", "127.0.0.53"},
        ResolvConfCase{"UpstreamFileOnlyTheStub", kStubOnly, "nameserver 127.0.0.53\n# nameserver 192.0.2.1\n",
                       "127.0.0.53"},
        // A commented-out server is no server.
        ResolvConfCase{"CommentedServerIsNone", "# nameserver 192.0.2.9\nnameserver 127.0.0.53\n", kUpstream,
                       "192.0.2.1"}),
    [](const auto &info) { return std::string(info.param.label); });
// clang-format on

} // namespace
} // namespace kestrix
