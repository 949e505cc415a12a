/*
 * Tests registry-style lookups over two backends. MemoryRegistry counts open keys and serves the
 * generic GetRegString and GetKeyValue readers. LinuxRegistry answers a few fixed keys from the
 * settings file, the name-server state and the autostart folder. Both readers run through
 * parameterized tables of stored types and bytes, and each case also checks that every key opened
 * is closed again. A last test checks that SystemShell starts a program directly with its argument
 * list.
 */
#include "base/platform/LinuxRegistry.h"
#include "base/platform/Shell.h"
#include "base/resolve/Resolver.h"
#include "support/MemoryRegistry.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kestrix {
namespace {

using test::MemoryRegistry;

const QString kDialUp = QStringLiteral("RemoteAccess");

TEST(TrimAtNull, CutsAtTheFirstNul)
{
    // Length-counted strings let the embedded NULs reach TrimAtNull; everything from the first NUL
    // on is dropped, and a null input gives an empty result.
    EXPECT_EQ(TrimAtNull(QString::fromUtf16(u"Home\0rest\0", 10)), "Home");
    EXPECT_EQ(TrimAtNull(QString::fromUtf16(u"\0rest", 5)), "");
    EXPECT_EQ(TrimAtNull(QStringLiteral("no nul")), "no nul");
    EXPECT_EQ(TrimAtNull(QString()), "");
}

struct StringCase
{
    const char *label;
    test::StoredValue stored;
    QString expected;
};

class RegString : public ::testing::TestWithParam<StringCase>
{
};

TEST_P(RegString, ReadsOnlyPlainStrings)
{
    const StringCase &c = GetParam();
    MemoryRegistry registry;
    registry.store(RegRoot::CurrentUser, kDialUp, QStringLiteral("Default"), c.stored);
    // The key path and value name are asked for in lower case but stored in mixed case, so lookups
    // must ignore case.
    EXPECT_EQ(GetRegString(registry, RegRoot::CurrentUser, QStringLiteral("remoteaccess"),
                           QStringLiteral("default")),
              c.expected);
    EXPECT_EQ(registry.openKeys(), 0) << "the key is closed again";
}

// Only REG_SZ data is returned, cut at its first NUL; a missing key, a missing value or any other
// type reads as an empty string.
INSTANTIATE_TEST_SUITE_P(
    Values, RegString,
    ::testing::Values(StringCase{"KeyCannotBeOpened", {false, REG_SZ, {}}, ""},
                      StringCase{"NoValue", {true, REG_SZ, {}}, ""},
                      StringCase{"PlainString", {true, REG_SZ, "Home WiFi"}, "Home WiFi"},
                      StringCase{"StringWithTerminatingNul", {true, REG_SZ, QByteArray("Home\0", 5)}, "Home"},
                      StringCase{"NulInTheMiddle", {true, REG_SZ, QByteArray("Home\0Work", 9)}, "Home"},
                      StringCase{"EmptyString", {true, REG_SZ, ""}, ""},
                      StringCase{"StoredAsANumber", {true, REG_DWORD, QByteArray("\x01\0\0\0", 4)}, ""},
                      StringCase{"StoredAsBytes", {true, REG_BINARY, "Home"}, ""}),
    [](const auto &info) { return std::string(info.param.label); });

struct KeyValueCase
{
    const char *label;
    test::StoredValue stored;
    bool found;
    QString expected;
};

class KeyValue : public ::testing::TestWithParam<KeyValueCase>
{
};

TEST_P(KeyValue, ReadsStringsAndNumbersAsText)
{
    const KeyValueCase &c = GetParam();
    const QString key = QStringLiteral("SOFTWARE\\Tools\\Info");
    MemoryRegistry registry;
    registry.store(RegRoot::LocalMachine, key, QStringLiteral("PATH"), c.stored);
    // The output starts non-empty to show which cases overwrite it and which leave it alone.
    QString value = QStringLiteral("before");
    EXPECT_EQ(GetKeyValue(registry, RegRoot::LocalMachine, key.toLower(), QStringLiteral("path"), value),
              c.found);
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(registry.openKeys(), 0) << "the key is closed again";
}

// REG_DWORD data is read low byte first and shown as &h plus eight hex digits: 78 56 34 12 gives
// &h12345678, and 01 00 00 00 gives &h00000001. A missing key or value returns false and empties
// the text; another type returns true and leaves the text untouched.
INSTANTIATE_TEST_SUITE_P(
    Values, KeyValue,
    ::testing::Values(
        KeyValueCase{"KeyCannotBeOpened", {false, REG_SZ, {}}, false, ""},
        KeyValueCase{"NoValue", {true, REG_SZ, {}}, false, ""},
        KeyValueCase{"String", {true, REG_SZ, "/usr/bin/hardinfo"}, true, "/usr/bin/hardinfo"},
        KeyValueCase{
            "StringWithClosingNul", {true, REG_SZ, QByteArray("/usr/bin/info\0", 14)}, true, "/usr/bin/info"},
        KeyValueCase{"EmptyString", {true, REG_SZ, ""}, true, ""},
        KeyValueCase{
            "NumberLastByteFirst", {true, REG_DWORD, QByteArray("\x78\x56\x34\x12", 4)}, true, "&h12345678"},
        KeyValueCase{
            "NumberWithZeroHighBytes", {true, REG_DWORD, QByteArray("\x01\0\0\0", 4)}, true, "&h00000001"},
        KeyValueCase{"OtherTypeLeavesTheTextAsItWas", {true, REG_BINARY, "bytes"}, true, "before"}),
    [](const auto &info) { return std::string(info.param.label); });

class LinuxRegistryTest : public ::testing::Test
{
protected:
    QString read(RegRoot root, const char *path, const char *name)
    {
        return GetRegString(registry, root, QLatin1String(path), QLatin1String(name));
    }

    // Reads the Remote Connection value of the RemoteAccess service key under LocalMachine and
    // closes the key before returning.
    std::optional<RegValue> lineState()
    {
        const RegKey key = registry.openKey(
            RegRoot::LocalMachine, QStringLiteral("System\\CurrentControlSet\\Services\\RemoteAccess"));
        EXPECT_NE(key, 0u);
        auto value = registry.queryValue(key, QStringLiteral("Remote Connection"));
        registry.closeKey(key);
        return value;
    }

    QTemporaryDir programDir;
    std::optional<NameServer> server;
    // The registry reads the settings file from programDir and asks the lambda for the name server
    // when queried, so tests can change server between reads.
    LinuxRegistry registry{programDir.path(), [this] { return server; }};
};

TEST_F(LinuxRegistryTest, DefaultConnectionIsTheDialConnectionSetting)
{
    // With no kestrix.ini the default connection is empty; writing DialConnection under [Options]
    // makes it appear.
    EXPECT_EQ(read(RegRoot::CurrentUser, "RemoteAccess", "Default"), "");
    test::writeFile(programDir.filePath("kestrix.ini"), "[Options]\r\nDialConnection=Home WiFi\r\n");
    EXPECT_EQ(read(RegRoot::CurrentUser, "RemoteAccess", "Default"), "Home WiFi");
}

TEST_F(LinuxRegistryTest, LineIsUpWhenTheFirstNameServerCanBeReached)
{
    // Line state is a four-byte value: 1 with a usable loopback address, and zero bytes when no
    // server is known or its address does not parse.
    EXPECT_EQ(lineState()->data, QByteArray(4, '\0')) << "no name server known";
    server = NameServer{QStringLiteral("127.0.0.1"), 53};
    EXPECT_EQ(lineState()->data, QByteArray("\x01\0\0\0", 4));
    server = NameServer{QStringLiteral("not an address"), 53};
    EXPECT_EQ(lineState()->data, QByteArray(4, '\0'));
}

TEST_F(LinuxRegistryTest, StartupFolderIsTheAutostartFolder)
{
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    // The autostart folder is derived from XDG_CONFIG_HOME, so the variable is overridden for the
    // read and restored afterwards.
    qputenv("XDG_CONFIG_HOME", "/tmp/config-here");
    EXPECT_EQ(read(RegRoot::CurrentUser,
                   "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Startup"),
              "/tmp/config-here/autostart");
    qputenv("XDG_CONFIG_HOME", old);
}

TEST_F(LinuxRegistryTest, AnythingElseIsMissing)
{
    // The service key exists only under LocalMachine; the same path under CurrentUser, other
    // software keys and other values are absent, and key handle 0 has no values.
    EXPECT_EQ(registry.openKey(RegRoot::CurrentUser,
                               QStringLiteral("System\\CurrentControlSet\\Services\\RemoteAccess")),
              0u);
    EXPECT_EQ(registry.openKey(RegRoot::LocalMachine, QStringLiteral("Software\\Other")), 0u);
    EXPECT_EQ(read(RegRoot::CurrentUser, "RemoteAccess", "Other"), "");
    EXPECT_FALSE(registry.queryValue(0, QStringLiteral("Default")));
}

TEST(SystemShell, StartsProgramsWithoutAShell)
{
    SystemShell shell;
    // The argument holds shell syntax, so success when it is passed to true shows no shell
    // interprets it; an unknown program must report failure.
    EXPECT_TRUE(shell.startProgram(QStringLiteral("true"), {QStringLiteral("; touch /tmp/never")}));
    EXPECT_FALSE(shell.startProgram(QStringLiteral("kestrix-no-such-program"), {}));
}

} // namespace
} // namespace kestrix
