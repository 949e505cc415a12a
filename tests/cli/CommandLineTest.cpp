// The command line as scripts meet it: the real program, started without
// any display, on a hosts file of its own, against a dnsmasq on 127.0.0.1.
// Had it made a window's application object, it would end at once here, as
// there is no display to connect to.

#include "base/cli/CommandLine.h"

#include "base/hostsdb/HostsLock.h"
#include "base/platform/SingleInstance.h"
#include "privileged/StandInLauncher.h"
#include "support/BookmarkFixtures.h"
#include "support/BrowserStoreFixtures.h"
#include "support/DnsServer.h"
#include "support/QtPrinters.h"
#include "support/TestFiles.h"
#include "support/Unprivileged.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace kestrix::test {
namespace {

const QByteArray kHosts = "127.0.0.1\tlocalhost\n"
                          "::1\tlocalhost ip6-localhost\n"
                          "\n"
                          "# Added by Kestrix\n"
                          "192.0.2.5 moved.example.org\n"
                          "0.0.0.0 ads.example.com\n"
                          "192.0.2.9 gone.example.org\n";

struct Outcome
{
    int status = -1;
    QString out;
    QString err;
};

class CommandLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char *dir : {"program", "system", "runtime", "home"})
            ASSERT_TRUE(QDir(root.path()).mkdir(QLatin1String(dir)));
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile(hostsPath(), kHosts);
    }

    QString path(const QString &name) const { return root.filePath(name); }
    QString hostsPath() const { return path("system/hosts"); }

    // The settings file points the look-ups at `dns`, and nowhere else.
    void useDns(const DnsServer &dns)
    {
        ASSERT_TRUE(dns.isRunning()) << dns.error().toStdString();
        writeFile(path("program/Kestrix.ini"), "[Options]\nDnsServers=" + dns.serverList().toUtf8() + "\n");
    }

    // Runs `kestrix arguments` in the program directory, as from a shell
    // with no display: standard input `input`, the output collected.
    Outcome kestrix(const QStringList &arguments, const QByteArray &input = {},
                    const QString &program = QStringLiteral(KESTRIX_PROGRAM))
    {
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH"));
        env.insert("HOME", path("home"));
        env.insert("XDG_RUNTIME_DIR", path("runtime"));
        env.insert("LANG", "C.UTF-8");
        env.insert("windir", path("system"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(path("program"));
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted(5000));
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        Outcome outcome;
        outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.out = QString::fromUtf8(process.readAllStandardOutput());
        outcome.err = QString::fromUtf8(process.readAllStandardError());
        return outcome;
    }

    // Runs the command line in this process, as the user "nobody" when the
    // tests run as root, so that file permissions hold; writes to the hosts
    // directory go through `helper`.
    Outcome asUser(const QStringList &arguments, const HostsHelper *helper = nullptr)
    {
        QBuffer in;
        QBuffer out;
        QBuffer err;
        for (QBuffer *buffer : {&in, &out, &err})
            buffer->open(QIODevice::ReadWrite);
        CommandLineServices services;
        services.in = &in;
        services.out = &out;
        services.err = &err;
        services.helper = helper;
        services.lockDir = path("lock");
        services.programDir = path("program");
        QDir().mkpath(path("lock"));
        QFile::setPermissions(root.path(), kOpen);
        QFile::setPermissions(path("lock"), kOpen | QFile::WriteOther | QFile::WriteGroup);
        Outcome outcome;
        {
            Unprivileged nobody;
            outcome.status = RunCommandLine(arguments, services);
        }
        outcome.out = QString::fromUtf8(out.data());
        outcome.err = QString::fromUtf8(err.data());
        return outcome;
    }

    static constexpr QFile::Permissions kOpen{QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                              QFile::ExeOther};

    QTemporaryDir root;
};

TEST_F(CommandLine, AddTakesNamesUrlsAndStandardInputThenSavesWithABackup)
{
    DnsServer dns({"address=/news.example.org/192.0.2.1", "address=/www.example.org/192.0.2.2",
                   "address=/files.example.org/192.0.2.3"});
    useDns(dns);
    const Outcome run = kestrix({"add", "https://news.example.org/a", "www.example.org", "-"},
                                "files.example.org\n\nnosuch.example.org\nWWW.example.org\n");

    EXPECT_EQ(run.out, "added news.example.org 192.0.2.1\n"
                       "added www.example.org 192.0.2.2\n"
                       "added files.example.org 192.0.2.3\n"
                       "not found nosuch.example.org\n"
                       "known WWW.example.org\n"
                       "Servers added: 3, Servers not found: 1\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 2) << "one name was not found";
    EXPECT_EQ(readFile(hostsPath() + ".bak"), kHosts);
    EXPECT_EQ(readFile(hostsPath()), kHosts + "192.0.2.3 files.example.org\n"
                                              "192.0.2.1 news.example.org\n"
                                              "192.0.2.2 www.example.org\n");
}

// On a terminal, standard error shows which name is in hand, each time over
// the line before, and clears it before a result is printed.
TEST_F(CommandLine, ATerminalSeesTheProgressLine)
{
    DnsServer dns({"address=/news.example.org/192.0.2.1"});
    useDns(dns);
    // script(1) gives the program a terminal, and puts what it writes in a file.
    const Outcome run = kestrix({"-qefc",
                                 QStringLiteral("'%1' add news.example.org nosuch.example.org 2>&1")
                                     .arg(QStringLiteral(KESTRIX_PROGRAM)),
                                 path("typescript")},
                                {}, QStringLiteral("script"));
    EXPECT_EQ(run.status, 2);
    const QString shown = QString::fromUtf8(readFile(path("typescript")));
    EXPECT_TRUE(shown.contains("\r\033[K[1/2] news.example.org\r\033[Kadded news.example.org 192.0.2.1\r\n"))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("\r\033[K[2/2] nosuch.example.org\r\033[Knot found nosuch.example.org"))
        << shown.toStdString();
}

// Find Dns, and the same outcome as JSON lines for scripts.
TEST_F(CommandLine, AddFindsTheNameOfAnAddressAndSpeaksJson)
{
    DnsServer dns({"ptr-record=77.2.0.192.in-addr.arpa,host.example.org"});
    useDns(dns);
    const Outcome run = kestrix({"add", "--dns", "--json", "192.0.2.77"});

    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(lines[0].toUtf8()).object(),
              (QJsonObject{{"server", "host.example.org"}, {"address", "192.0.2.77"}, {"result", "added"}}));
    EXPECT_EQ(QJsonDocument::fromJson(lines[1].toUtf8()).object(),
              (QJsonObject{{"totals", QJsonObject{{"added", 1}, {"not found", 0}}}}));
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(readFile(hostsPath()).endsWith("192.0.2.77 host.example.org\n"));
}

// Every entry but the deliberate overrides is looked up; the moved server's
// new address is shown as the diff a save would make, and nothing is written.
TEST_F(CommandLine, VerifyAllWithDryRunPrintsTheDiffAndWritesNothing)
{
    DnsServer dns({"address=/moved.example.org/192.0.2.50"});
    useDns(dns);
    const qint64 modified = modificationTimeNs(hostsPath());
    const Outcome run = kestrix({"verify", "--all", "--dry-run"});

    EXPECT_EQ(run.out, "Left alone: 3 entries kept on purpose at 0.0.0.0, :: or a loopback address\n"
                       "not found gone.example.org\n"
                       "changed moved.example.org 192.0.2.5 -> 192.0.2.50\n"
                       "--- " +
                           hostsPath() +
                           "\n"
                           "+++ " +
                           hostsPath() +
                           "\n"
                           "@@ -2,6 +2,6 @@\n"
                           " ::1\tlocalhost ip6-localhost\n"
                           " \n"
                           " # Added by Kestrix\n"
                           "-192.0.2.5 moved.example.org\n"
                           "+192.0.2.50 moved.example.org\n"
                           " 0.0.0.0 ads.example.com\n"
                           " 192.0.2.9 gone.example.org\n"
                           "Servers verified: 1, Servers changed: 1, Servers not found: 1\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(readFile(hostsPath()), kHosts);
    EXPECT_EQ(modificationTimeNs(hostsPath()), modified);
    EXPECT_FALSE(QFile::exists(hostsPath() + ".bak"));
}

TEST_F(CommandLine, VerifyNamedEntriesRewritesTheMovedOneInItsPlace)
{
    DnsServer dns({"address=/moved.example.org/192.0.2.50"});
    useDns(dns);
    const Outcome run = kestrix({"verify", "MOVED.example.org", "nosuch.example.org", "ads.example.com"});

    EXPECT_EQ(run.out, "not found nosuch.example.org\n"
                       "changed moved.example.org 192.0.2.5 -> 192.0.2.50\n"
                       "Servers verified: 1, Servers changed: 1, Servers not found: 1\n");
    EXPECT_EQ(run.err,
              "kestrix: nosuch.example.org is not in the hosts file\n"
              "kestrix: ads.example.com (0.0.0.0) is not looked up: an entry kept on purpose at 0.0.0.0, "
              ":: or a loopback address\n");
    EXPECT_EQ(run.status, 2);
    QByteArray expected = kHosts;
    expected.replace("192.0.2.5 moved", "192.0.2.50 moved");
    EXPECT_EQ(readFile(hostsPath()), expected);
}

// Stock hosts files as systems and tools write them, against a name server
// that answers every name: verify rewrites the lines DNS owns, and only
// those, each with an address of its own family, keeping its aliases and
// comment. What the system, a block of another program or a file another
// program writes anew holds stays byte for byte.
class StockFiles : public CommandLine, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(StockFiles, VerifyAllRewritesOnlyWhatDnsOwns)
{
    const QString name = QString::fromLatin1(GetParam());
    const QByteArray stock = readFile(QStringLiteral(KESTRIX_STOCK_HOSTS_DIR "/") + name + ".hosts");
    ASSERT_FALSE(stock.isEmpty());
    writeFile(hostsPath(), stock);
    // Every name, and those under example.org too (which the server would
    // otherwise keep for its own).
    DnsServer dns({"address=/#/192.0.2.251", "address=/#/2001:db8::251", "address=/example.org/192.0.2.251",
                   "address=/example.org/2001:db8::251"});
    useDns(dns);

    const Outcome run = kestrix({"verify", "--all"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("Left alone: ")) << run.out.toStdString();
    QByteArray expected = stock;
    // Every file ends with the same three entries of Kestrix's own.
    const bool writtenAnew = name == "wsl" || name == "ubuntu-cloud-init";
    if (!writtenAnew) {
        expected.replace("192.0.2.10 www.example.org", "192.0.2.251 www.example.org")
            .replace("2001:db8::20 v6.example.org", "2001:db8::251 v6.example.org")
            .replace("192.0.2.12\tdb.example.org\tdb # database",
                     "192.0.2.251\tdb.example.org\tdb # database");
    }
    EXPECT_EQ(readFile(hostsPath()), expected);
    for (const QString &asked : dns.askedNames())
        EXPECT_TRUE(asked.endsWith(u".example.org")) << "asked about " << asked.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Systems, StockFiles,
                         ::testing::Values("debian", "fedora", "ubuntu-cloud-init", "wsl", "docker-container",
                                           "docker-desktop", "hostctl", "ansible-blockinfile",
                                           "vagrant-hostmanager", "macos"),
                         [](const auto &info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A name server that says nothing, refuses, or is not there gives no word
// on any name: the run stops after a few look-ups in a row without an
// answer, says why, ends with 4 and counts nothing as not found.
TEST_F(CommandLine, NameServersThatDoNotAnswerEndWithFourInSeconds)
{
    QByteArray many = "127.0.0.1 localhost\n";
    for (int i = 0; i < 300; ++i)
        many += QByteArray("192.0.2.") + QByteArray::number(i % 250) + " n" + QByteArray::number(i) +
                ".example.net\n";
    writeFile(hostsPath(), many);
    QStringList names;
    for (int i = 0; i < 50; ++i)
        names << QStringLiteral("a%1.example.net").arg(i);

    SilentServer silent;
    DnsServer refusing({}); // knows no server to ask for example.net: REFUSED
    ASSERT_TRUE(refusing.isRunning()) << refusing.error().toStdString();
    const struct
    {
        const char *what;
        QString servers;
    } servers[] = {{"silent", silent.serverList()},
                   {"refusing", refusing.serverList()},
                   {"closed port", loopbackServer(unusedPort())}};
    for (const auto &server : servers) {
        writeFile(path("program/Kestrix.ini"), "[Options]\nDnsServers=" + server.servers.toUtf8() + "\n");
        for (const QStringList &command : {QStringList{"verify", "--all"}, QStringList{"add"} + names}) {
            QElapsedTimer took;
            took.start();
            const Outcome run = kestrix(command);
            const std::string what = server.what + (" " + command.first()).toStdString();
            EXPECT_EQ(run.status, 4) << what;
            EXPECT_LT(took.elapsed(), 25000) << what;
            EXPECT_TRUE(run.err.contains("the name servers did not answer ("))
                << what << run.err.toStdString();
            EXPECT_FALSE(run.out.contains("not found ")) << what;
            EXPECT_TRUE(run.out.contains("unanswered ")) << what;
            EXPECT_EQ(readFile(hostsPath()), many) << what;
        }
    }
}

// International names go to DNS and the hosts file in their ASCII form,
// typed or from a bookmark.
TEST_F(CommandLine, InternationalNamesAreAskedAndWrittenInAsciiForm)
{
    DnsServer dns(
        {"address=/xn--bcher-kva.example.org/192.0.2.44", "address=/xn--mnchen-3ya.example.org/192.0.2.45"});
    useDns(dns);
    const Outcome added = kestrix({"add", QString::fromUtf8("https://b\xc3\xbc"
                                                            "cher.example.org/x")});
    EXPECT_EQ(added.status, 0) << added.err.toStdString();
    const QString bookmarks = path("bookmarks.html");
    writeFile(bookmarks, "<DL><p>\n<DT><A HREF=\"http://m\xc3\xbcnchen.example.org/\">M</A>\n</DL>\n");
    const Outcome imported = kestrix({"import", bookmarks});
    EXPECT_EQ(imported.status, 0) << imported.err.toStdString();
    EXPECT_TRUE(readFile(hostsPath())
                    .endsWith("192.0.2.44 xn--bcher-kva.example.org\n"
                              "192.0.2.45 xn--mnchen-3ya.example.org\n"))
        << readFile(hostsPath()).toStdString();
}

// A browser's own store and a favourites folder, as the Bookmarks tab reads them.
TEST_F(CommandLine, ImportAddsTheServersOfBookmarks)
{
    DnsServer dns({"address=/www.example.org/192.0.2.1", "address=/news.example.org/192.0.2.2",
                   "address=/home.example.com/192.0.2.3", "local=/example.net/"});
    useDns(dns);
    writePlacesDatabase(path("places.sqlite"), browserLinks);
    QDir().mkpath(path("Favorites/Links"));
    writeFile(path("Favorites/Links/Home.url"), "[InternetShortcut]\r\nURL=http://home.example.com/\r\n");

    const Outcome run = kestrix({"import", path("places.sqlite"), path("Favorites"), path("missing.html")});
    EXPECT_EQ(run.out, "not found files.example.org\n"
                       "added home.example.com 192.0.2.3\n"
                       "added News.Example.org 192.0.2.2\n"
                       "not found wiki.example.net\n"
                       "added www.example.org 192.0.2.1\n"
                       "Servers added: 3, Servers not found: 2\n");
    EXPECT_EQ(run.err, "kestrix: could not read " + path("missing.html") + ": No such file or directory\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(readFile(hostsPath())
                    .endsWith("192.0.2.3 home.example.com\n"
                              "192.0.2.2 News.Example.org\n"
                              "192.0.2.1 www.example.org\n"));
}

TEST_F(CommandLine, RemoveDeletesAndListShowsWhatIsLeft)
{
    const Outcome removed = kestrix({"remove", "gone.example.org", "ADS.example.com"});
    EXPECT_EQ(removed.out, "deleted ads.example.com 0.0.0.0\n"
                           "deleted gone.example.org 192.0.2.9\n"
                           "Servers deleted: 2, Servers not found: 0\n");
    EXPECT_EQ(removed.status, 0);
    EXPECT_EQ(readFile(hostsPath()), "127.0.0.1\tlocalhost\n"
                                     "::1\tlocalhost ip6-localhost\n"
                                     "\n"
                                     "# Added by Kestrix\n"
                                     "192.0.2.5 moved.example.org\n");

    const Outcome all = kestrix({"list"});
    EXPECT_EQ(all.out, "127.0.0.1 localhost\n::1 localhost ip6-localhost\n192.0.2.5 moved.example.org\n");
    const Outcome matching = kestrix({"list", "--json", "*.EXAMPLE.org"});
    EXPECT_EQ(matching.out, "{\"address\":\"192.0.2.5\",\"server\":\"moved.example.org\"}\n");
    EXPECT_EQ(matching.status, 0);
}

TEST_F(CommandLine, BadUsageEndsWithOneAndTouchesNothing)
{
    const QList<QStringList> mistakes{
        {"frobnicate"},
        {"--frobnicate"},
        {"add"},
        {"add", "--all", "x"},
        {"verify"},
        {"verify", "--all", "moved.example.org"},
        {"import"},
        {"remove"},
        {"list", "a", "b"},
        {"list", "--dry-run"},
        {"remove", "--hosts-dir"},
        {"--version", "extra"},
    };
    for (const QStringList &arguments : mistakes) {
        const Outcome run = kestrix(arguments);
        EXPECT_EQ(run.status, 1) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.startsWith("kestrix: ") && run.err.endsWith("\nTry 'kestrix --help'.\n"))
            << run.err.toStdString();
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(readFile(hostsPath()), kHosts);
    EXPECT_FALSE(QFile::exists(hostsPath() + ".bak"));

    const Outcome help = kestrix({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: kestrix")) << help.out.toStdString();
    EXPECT_EQ(kestrix({"--version"}).out, "kestrix " KESTRIX_VERSION "\n");
}

// The hosts file cannot be read, or the window holds it: a clear message,
// status 3, and nothing written.
TEST_F(CommandLine, AMissingDirectoryOrARunningWindowEndsWithThree)
{
    const Outcome missingDir = kestrix({"remove", "--hosts-dir", path("nowhere"), "x"});
    EXPECT_EQ(missingDir.status, 3);
    EXPECT_EQ(missingDir.err, "kestrix: the hosts directory " + path("nowhere") + " is not there\n");

    {
        SingleInstance window(path("runtime"));
        ASSERT_TRUE(window.tryLock());
        const Outcome refused = kestrix({"remove", "gone.example.org"});
        EXPECT_EQ(refused.status, 3);
        EXPECT_EQ(refused.err, "kestrix: Kestrix is running in a window, which holds the hosts file; "
                               "end it first\n");
        EXPECT_EQ(readFile(hostsPath()), kHosts);
    }
}

// Another run, of any user and whatever its runtime directory, holds the
// hosts file: a run waits for it, then gives up without touching the file.
TEST_F(CommandLine, AnotherRunHoldingTheHostsFileIsWaitedFor)
{
    HostsLock other(path("system"));
    ASSERT_TRUE(other.acquire(std::chrono::milliseconds(0)));

    const Outcome refused = kestrix({"remove", "--wait", "1", "gone.example.org"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(refused.err,
              "kestrix: waiting for another Kestrix run to finish with the hosts file in " + path("system") +
                  "\nkestrix: another Kestrix run is still using the hosts file in " + path("system") +
                  " after 1 s; nothing was done (--wait gives a longer wait)\n");
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(readFile(hostsPath()), kHosts);

    QProcess waiting;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("windir", path("system"));
    env.insert("XDG_RUNTIME_DIR", path("runtime"));
    waiting.setProcessEnvironment(env);
    waiting.setWorkingDirectory(path("program"));
    waiting.start(QStringLiteral(KESTRIX_PROGRAM), {"remove", "--wait", "60", "gone.example.org"});
    ASSERT_TRUE(waiting.waitForStarted(5000));
    waiting.setReadChannel(QProcess::StandardError);
    ASSERT_TRUE(waiting.waitForReadyRead(20000)); // it says it waits
    other.release();
    ASSERT_TRUE(waiting.waitForFinished(30000));
    EXPECT_EQ(waiting.exitCode(), 0) << waiting.readAllStandardError().constData();
    EXPECT_FALSE(readFile(hostsPath()).contains("gone.example.org"));
}

// A window killed during a verify leaves the hosts file parked: the command
// line puts it back before anything else, never writing a new one over it.
TEST_F(CommandLine, AParkedHostsFileIsPutBackFirst)
{
    ASSERT_TRUE(QFile::rename(hostsPath(), path("system/Hosts.kex")));

    const Outcome listed = kestrix({"list", "*.example.org"});
    EXPECT_EQ(listed.status, 0) << listed.err.toStdString();
    EXPECT_EQ(listed.out, "192.0.2.9 gone.example.org\n192.0.2.5 moved.example.org\n");
    EXPECT_EQ(readFile(hostsPath()), kHosts);
    EXPECT_FALSE(QFile::exists(path("system/Hosts.kex")));

    // One that cannot be put back ends the run, with the file still parked.
    ASSERT_TRUE(QFile::rename(hostsPath(), path("system/Hosts.kex")));
    ASSERT_TRUE(QFile::setPermissions(path("system"), kOpen & ~(QFile::WriteOwner)));
    const Outcome refused = asUser({"remove", "--hosts-dir", path("system"), "gone.example.org"});
    QFile::setPermissions(path("system"), kOpen);
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(refused.err, "kestrix: the hosts file set aside as " + path("system/Hosts.kex") +
                               " could not be put back: Permission denied\n");
    EXPECT_EQ(readFile(path("system/Hosts.kex")), kHosts);
    EXPECT_FALSE(QFile::exists(hostsPath()));
}

TEST_F(CommandLine, AHostsFileThatCannotBeReadEndsWithThree)
{
    ASSERT_TRUE(QFile::setPermissions(hostsPath(), {}));
    const Outcome run = asUser({"remove", "--hosts-dir", path("system"), "gone.example.org"});
    QFile::setPermissions(hostsPath(), QFile::ReadOwner | QFile::WriteOwner);
    if (run.status == 0)
        GTEST_SKIP() << "this user can read a file without permissions";
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "kestrix: the hosts file " + hostsPath() + " could not be read: Permission denied\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(readFile(hostsPath()), kHosts);
}

struct HelperCase
{
    const char *name;
    StandInLauncher::Mode mode;
    int status;
    const char *err;
};

class ThroughTheHelper : public CommandLine, public ::testing::WithParamInterface<HelperCase>
{
};

// A hosts directory the user may not write: the save goes through the
// privileged helper (here a stand-in for pkexec), given the whole new file.
TEST_P(ThroughTheHelper, AReadOnlyHostsDirectoryIsSavedByTheHelper)
{
    StandInLauncher standIn(path("system"));
    standIn.setMode(GetParam().mode);
    const HostsHelper helper = standIn.helper();
    QFile::setPermissions(path("system"), kOpen & ~QFile::WriteOwner);
    const Outcome run = asUser({"remove", "--hosts-dir", path("system"), "gone.example.org"}, &helper);
    QFile::setPermissions(path("system"), kOpen);

    QByteArray without = kHosts;
    without.replace("192.0.2.9 gone.example.org\n", "");
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(run.err, QString::fromUtf8(GetParam().err));
    EXPECT_EQ(standIn.operations(), QStringList{"save"});
    EXPECT_EQ(standIn.lastInput(), without);
    EXPECT_EQ(readFile(hostsPath()), GetParam().status == 0 ? without : kHosts);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ThroughTheHelper,
    ::testing::Values(HelperCase{"Saved", StandInLauncher::Mode::Act, 0, ""},
                      HelperCase{"PasswordNotGiven", StandInLauncher::Mode::Dismiss, 3,
                                 "kestrix: the hosts file was not saved: the password was not given\n"}),
    [](const ::testing::TestParamInfo<HelperCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrix::test
