/*
 * Checks the filters applied to c-ares answers. checkedPtrName must pass a PTR name only if a
 * hosts file line can hold and match it, and checkedAddresses must give only addresses of the
 * family asked whose length fits that family. Host builds the hostent each check reads from plain
 * values, so a test can set a family and address length that disagree with the bytes. A null
 * hostent must give an empty result. isValidHostName, the looser check on the user's own input, is
 * compared with isValidAnswerName.
 */
#include "base/resolve/AnswerChecks.h"

#include "support/QtPrinters.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <vector>

namespace kestrix {
namespace {

// A hostent as c-ares hands one over, made from plain values.
class Host
{
public:
    // The hostent points into this object's own members, so each Host is used only where it was
    // built.
    Host(QByteArray name, int family, int length, std::vector<QByteArray> addresses)
        : m_name(std::move(name)), m_addresses(std::move(addresses))
    {
        // Non-const data() gives each element its own buffer, so these pointers hold while
        // m_addresses is left alone.
        for (QByteArray &address : m_addresses)
            m_list.push_back(address.data());
        // h_addr_list ends at a null pointer, which is how a reader finds its end.
        m_list.push_back(nullptr);
        // A null name gives a null h_name; an empty but non-null name still gives a pointer, so
        // both cases can be tested.
        m_host.h_name = m_name.isNull() ? nullptr : m_name.data();
        // A list that is just its null terminator: no aliases.
        m_host.h_aliases = &m_noAlias;
        m_host.h_addrtype = family;
        m_host.h_length = length;
        m_host.h_addr_list = m_list.data();
    }
    const hostent *get() const { return &m_host; }

private:
    QByteArray m_name;
    std::vector<QByteArray> m_addresses;
    std::vector<char *> m_list;
    char *m_noAlias = nullptr;
    hostent m_host = {};
};

// The text must be a valid address; the return value of inet_pton is not checked.
QByteArray ipv4(const char *text)
{
    QByteArray bytes(4, '\0');
    inet_pton(AF_INET, text, bytes.data());
    return bytes;
}

QByteArray ipv6(const char *text)
{
    QByteArray bytes(16, '\0');
    inet_pton(AF_INET6, text, bytes.data());
    return bytes;
}

// The name is the only thing that varies; the address is fixed.
QString ptrName(const QByteArray &name)
{
    return checkedPtrName(Host(name, AF_INET, 4, {ipv4("192.0.2.1")}).get());
}

TEST(PtrNameCheck, KeepsAValidNameAsItCame)
{
    const QByteArray label63(63, 'x');
    // 253 characters in labels of 63 at most.
    const QByteArray longest = label63 + '.' + label63 + '.' + label63 + '.' + QByteArray(61, 'y');
    for (const QByteArray &name :
         {QByteArray("one.example.org"), QByteArray("_sip._udp.Example-1.ORG"), QByteArray("localhost"),
          QByteArray("a-.b_"), label63 + ".example.org", longest})
        EXPECT_EQ(ptrName(name), QString::fromLatin1(name)) << name.constData();
}

TEST(PtrNameCheck, RefusesWhatAHostsFileLineCannotHoldOrMatch)
{
    const QByteArray label63(63, 'x');
    // label63 + "x" makes a 64-byte label. The 62-byte last label makes 63×3 + 3 dots + 62 = 254
    // characters, one more than the longest accepted. The name is refused in both Latin-1 and
    // UTF-8, and failures print percent-encoded so control bytes can be read.
    for (const QByteArray &name :
         {QByteArray(), QByteArray(""), QByteArray("one.example.org."), QByteArray(".one.example.org"),
          QByteArray("one..example.org"), QByteArray("."), label63 + "x.example.org",
          label63 + '.' + label63 + '.' + label63 + '.' + QByteArray(62, 'y'),
          QByteArray("-lead.example.org"), QByteArray("bad name.org"), QByteArray("bad\tname.org"),
          QByteArray("bad\nname.org"), QByteArray("a#b.org"), QByteArray("a/b.org"), QByteArray("a;b.org"),
          QByteArray("a\\.b.org"), QByteArray("a\\000b.org"), QByteArray("caf\xe9.org"),
          QByteArray("caf\xc3\xa9.org")})
        EXPECT_EQ(ptrName(name), QString()) << name.toPercentEncoding().constData();
}

// A PTR record that names an address would make a line such as
// "192.0.2.1 192.0.2.1"; the system reads its "name" as an address anyway.
TEST(PtrNameCheck, RefusesAnAddressForAName)
{
    for (const QByteArray &name : {QByteArray("192.0.2.1"), QByteArray("10.1"), QByteArray("0x7f.1")})
        EXPECT_EQ(ptrName(name), QString()) << name.constData();
    // Digits that are only the first labels of a name with letters do not make it an address.
    EXPECT_EQ(ptrName("1.2.3.4.in-addr.example.org"), "1.2.3.4.in-addr.example.org");
}

TEST(PtrNameCheck, NoHostIsNoName)
{
    EXPECT_EQ(checkedPtrName(nullptr), QString());
}

// The user's own input keeps its looser check: a fully qualified name as
// typed, and c-ares refuses labels DNS cannot carry before any query.
TEST(HostNameCheck, UserInputMayEndInADot)
{
    EXPECT_TRUE(isValidHostName(QStringLiteral("www.example.org.")));
    EXPECT_FALSE(isValidAnswerName(QStringLiteral("www.example.org.")));
}

// family is what the caller asks for; hostFamily and hostLength are what the hostent claims, and
// they may disagree with the address bytes.
struct AddressCase
{
    const char *label;
    int family; // asked for
    int hostFamily;
    int hostLength;
    std::vector<QByteArray> addresses;
    QStringList expected;
};

class AddressCheck : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(AddressCheck, GivesOnlyAddressesOfTheFamilyAsked)
{
    const AddressCase &c = GetParam();
    const Host host("one.example.org", c.hostFamily, c.hostLength, c.addresses);
    EXPECT_EQ(checkedAddresses(host.get(), c.family), c.expected);
}

// Each label becomes the test's name through the lambda at the end.
INSTANTIATE_TEST_SUITE_P(
    Table, AddressCheck,
    ::testing::Values(
        AddressCase{
            "Ipv4", AF_INET, AF_INET, 4, {ipv4("192.0.2.1"), ipv4("10.0.0.2")}, {"192.0.2.1", "10.0.0.2"}},
        AddressCase{"Ipv6", AF_INET6, AF_INET6, 16, {ipv6("2001:db8::1")}, {"2001:db8::1"}},
        AddressCase{"None", AF_INET, AF_INET, 4, {}, {}},
        AddressCase{"Ipv6WhenIpv4Asked", AF_INET, AF_INET6, 16, {ipv6("2001:db8::1")}, {}},
        AddressCase{"Ipv4WhenIpv6Asked", AF_INET6, AF_INET, 4, {ipv4("192.0.2.1")}, {}},
        // The length c-ares says an address has decides how many bytes are
        // read; one that does not fit the family would read past it.
        AddressCase{"Ipv4LengthTooLong", AF_INET, AF_INET, 16, {ipv6("2001:db8::1")}, {}},
        AddressCase{"Ipv6LengthTooShort", AF_INET6, AF_INET6, 4, {ipv4("192.0.2.1")}, {}},
        AddressCase{"UnknownFamily", AF_UNIX, AF_UNIX, 4, {ipv4("192.0.2.1")}, {}}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(AddressCheckWithoutHost, GivesNothing)
{
    EXPECT_EQ(checkedAddresses(nullptr, AF_INET), QStringList());
}

} // namespace
} // namespace kestrix
