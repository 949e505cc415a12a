#include "resolve/ServerName.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

struct CutCase
{
    const char *line;
    const char *name;
};

class ServerNameCut : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(ServerNameCut, LeavesTheServerName)
{
    const QString name = ServerNameOf(QString::fromUtf8(GetParam().line));
    EXPECT_EQ(name, QString::fromUtf8(GetParam().name));
    // The add box and the bookmark scans may cut a name twice.
    EXPECT_EQ(ServerNameOf(name), name);
}

INSTANTIATE_TEST_SUITE_P(Lines, ServerNameCut,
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
                             // Addresses: IPv4 with a port, IPv6 bare or bracketed.
                             CutCase{"192.0.2.1", "192.0.2.1"},
                             CutCase{"http://192.0.2.1:8080/", "192.0.2.1"},
                             CutCase{"2001:db8::1", "2001:db8::1"},
                             CutCase{"http://[2001:db8::1]:8080/x", "2001:db8::1"},
                             CutCase{"[ ::1 ]:53", "::1"},
                             // Brackets round what is no IPv6 address: their content is
                             // cut as a bare name, so the name cut out is cut to itself.
                             CutCase{"http://[db8:72]/", "db8"}, CutCase{"[[x.example.org]", "x.example.org"},
                             CutCase{"user@ [x.example.org]", "x.example.org"},
                             CutCase{"http:// [x.example.org]:80", "x.example.org"},
                             // Lines that name nothing.
                             CutCase{"", ""}, CutCase{" \t ", ""}, CutCase{"http://", ""},
                             CutCase{"file:///home/me/page.html", ""},
                             // "://" must follow a scheme: a bare "://" is not one.
                             CutCase{"://news.example.org", ""}),
                         [](const auto &info) { return "Case" + std::to_string(info.index); });

} // namespace
} // namespace kestrix
