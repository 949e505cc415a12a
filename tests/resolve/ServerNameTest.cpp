#include "base/resolve/ServerName.h"

#include "base/resolve/AnswerChecks.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

struct CutCase
{
    const char *line;
    const char *name;
    bool asked = true; // a server name the add command looks up
};

void PrintTo(const CutCase &c, std::ostream *os)
{
    *os << '"' << c.line << '"';
}

class ServerNameCut : public ::testing::TestWithParam<CutCase>
{
};

// A typed line as the add command takes it: cut to a name, which is looked
// up only when it can be a server's.
TEST_P(ServerNameCut, LeavesTheServerName)
{
    const QString name = ServerNameOf(QString::fromUtf8(GetParam().line));
    EXPECT_EQ(name, QString::fromUtf8(GetParam().name));
    // The add box and the bookmark scans may cut a name twice.
    EXPECT_EQ(ServerNameOf(name), name);
    EXPECT_EQ(isValidHostName(name), GetParam().asked);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ServerNameCut,
    ::testing::Values(
        // A plain name, its case kept.
        CutCase{"News.Example.org", "News.Example.org"},
        CutCase{"HTTP://News.Example.org/a/b.htm", "News.Example.org"},
        CutCase{"ftp://Ftp.Example.org/pub/", "Ftp.Example.org"},
        // Any scheme, not only http and ftp; port, query and fragment go.
        CutCase{"https://news.example.org/x", "news.example.org"},
        CutCase{"HTTPS://News.Example.org:443/a?b#c", "News.Example.org"},
        CutCase{"svn+ssh://code.example.org/repo", "code.example.org"},
        CutCase{"news.example.org:8080/x", "news.example.org"},
        CutCase{"news.example.org?q=1", "news.example.org"},
        CutCase{"news.example.org#top", "news.example.org"},
        // User parts, also with a password or an "@" of their own.
        CutCase{"user@host.example.org", "host.example.org"},
        CutCase{"ftp://me:secret@ftp.example.org:21/pub", "ftp.example.org"},
        CutCase{"mailbox@me@mail.example.org", "mail.example.org"},
        // An "@" after the host belongs to the path.
        CutCase{"http://www.example.org/@someone", "www.example.org"},
        // Blanks and tabs round the line.
        CutCase{"  \tnews.example.org \t", "news.example.org"},
        CutCase{" http://news.example.org/ ", "news.example.org"},
        // A fully qualified name's final dot, or a run of them.
        CutCase{"stable.example.org.", "stable.example.org"},
        CutCase{"https://Stable.Example.org.:8443/x", "Stable.Example.org"},
        CutCase{"stable.example.org.. \t", "stable.example.org"},
        CutCase{"stable.example.org . /", "stable.example.org"}, CutCase{".", "", false},
        CutCase{"http://../", "", false},
        // Addresses: IPv4 with a port, IPv6 bare or bracketed. They
        // are cut like names, but name no server to look up, nor
        // do the other forms the system reads as IPv4 addresses.
        CutCase{"192.0.2.1", "192.0.2.1", false}, CutCase{"http://192.0.2.1:8080/", "192.0.2.1", false},
        CutCase{"192.0.2.55.", "192.0.2.55", false}, CutCase{"10.1", "10.1", false},
        CutCase{"3221225985", "3221225985", false}, CutCase{"0xC0.0.2.1", "0xC0.0.2.1", false},
        CutCase{"2001:db8::1", "2001:db8::1", false},
        CutCase{"http://[2001:db8::1]:8080/x", "2001:db8::1", false}, CutCase{"[ ::1 ]:53", "::1", false},
        // Digits alone do not make an address.
        CutCase{"192.0.2.1.example.org", "192.0.2.1.example.org"},
        CutCase{"1-2-3-4.example.org", "1-2-3-4.example.org"},
        // Brackets round what is no IPv6 address: their content is
        // cut as a bare name, so the name cut out is cut to itself.
        CutCase{"http://[db8:72]/", "db8"}, CutCase{"[[x.example.org]", "x.example.org"},
        CutCase{"user@ [x.example.org]", "x.example.org"},
        CutCase{"http:// [x.example.org]:80", "x.example.org"},
        // Lines that name nothing.
        CutCase{"", "", false}, CutCase{" \t ", "", false}, CutCase{"http://", "", false},
        CutCase{"file:///home/me/page.html", "", false},
        // "://" must follow a scheme: a bare "://" is not one.
        CutCase{"://news.example.org", "", false}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

} // namespace
} // namespace kestrix
