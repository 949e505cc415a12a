/*
 * Checks ConnectionCheck against an in-memory registry, a shell that records what it starts and a
 * prompter that returns scripted answers. IsConnected reads a binary value under a local-machine
 * key as a number and must close every key it opens. ConfirmConnected returns true only when the
 * line is up. When it is down, it asks a yes/no question. A Yes starts nmcli with the connection
 * name stored for the current user, but the call still returns false. Errors are reported in a
 * second message box.
 */
#include "base/resolve/Connection.h"

#include "support/MemoryRegistry.h"
#include "support/QtPrinters.h"
#include "support/RecordingShell.h"
#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

using test::MemoryRegistry;
using test::RecordingShell;

const QString kLineKey = QStringLiteral("System\\CurrentControlSet\\Services\\RemoteAccess");
const QString kLineValue = QStringLiteral("Remote Connection");

// stored is what the registry holds; as the case labels show, its first field false leaves the key
// unable to be opened.
struct LineCase
{
    const char *label;
    test::StoredValue stored;
    bool connected;
};

class LineState : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(LineState, DecidesWhetherTheLineIsUp)
{
    const LineCase &c = GetParam();
    MemoryRegistry registry;
    RecordingShell shell;
    ScriptedPrompter prompter;
    registry.store(RegRoot::LocalMachine, kLineKey, kLineValue, c.stored);
    ConnectionCheck check(registry, shell, prompter);
    EXPECT_EQ(check.IsConnected(), c.connected);
    // Every key the check opened, on every path, must be closed again.
    EXPECT_EQ(registry.openKeys(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Values, LineState,
    ::testing::Values(LineCase{"KeyCannotBeOpened", {false, REG_BINARY, {}}, false},
                      LineCase{"NoValue", {true, REG_BINARY, {}}, false},
                      LineCase{"FourZeroBytes", {true, REG_BINARY, QByteArray(4, '\0')}, false},
                      LineCase{"One", {true, REG_BINARY, QByteArray("\x01\0\0\0", 4)}, true},
                      LineCase{"HighByteOnly", {true, REG_BINARY, QByteArray("\0\0\0\x80", 4)}, true},
                      LineCase{"FiveBytesDoNotFit", {true, REG_BINARY, QByteArray("\x01\0\0\0\0", 5)}, false},
                      LineCase{"ShorterValue", {true, REG_BINARY, QByteArray("\x01", 1)}, true},
                      LineCase{
                          "AnyTypeIsReadAsANumber", {true, REG_DWORD, QByteArray("\x01\0\0\0", 4)}, true}),
    [](const auto &info) { return std::string(info.param.label); });

// check is declared after the three fakes it refers to, so they are built before it.
class DialQuestion : public ::testing::Test
{
protected:
    // The key exists in every test, so only the value decides the line's state.
    void SetUp() override { registry.addKey(RegRoot::LocalMachine, kLineKey); }

    void setLine(bool up)
    {
        registry.setValue(RegRoot::LocalMachine, kLineKey, kLineValue, REG_BINARY,
                          QByteArray(up ? "\x01\0\0\0" : "\0\0\0\0", 4));
    }

    MemoryRegistry registry;
    RecordingShell shell;
    ScriptedPrompter prompter;
    ConnectionCheck check{registry, shell, prompter};
};

TEST_F(DialQuestion, ConnectedGoesOnWithoutAMessage)
{
    setLine(true);
    EXPECT_TRUE(check.ConfirmConnected(nullptr));
    EXPECT_TRUE(prompter.boxes().isEmpty());
    EXPECT_TRUE(shell.started().isEmpty());
}

TEST_F(DialQuestion, NoStartsNothingAndEndsTheCommand)
{
    setLine(false);
    prompter.script(MsgAnswer::No);
    EXPECT_FALSE(check.ConfirmConnected(nullptr));
    ASSERT_EQ(prompter.boxes().size(), 1);
    const auto &box = prompter.boxes()[0];
    EXPECT_EQ(box.text, "You have no active Web connection. Would you connect now?");
    EXPECT_EQ(box.title, "Check Internet connection");
    EXPECT_EQ(box.icon, MsgIcon::Question);
    EXPECT_EQ(box.buttons, MsgButtons::YesNo);
    EXPECT_TRUE(shell.started().isEmpty());
}

TEST_F(DialQuestion, YesStartsTheDefaultConnectionAsOneArgument)
{
    setLine(false);
    registry.setString(RegRoot::CurrentUser, QStringLiteral("RemoteAccess"), QStringLiteral("Default"),
                       QStringLiteral("Home WiFi; reboot"));
    prompter.script(MsgAnswer::Yes);
    // Starting the connection does not let the command go on at once.
    EXPECT_FALSE(check.ConfirmConnected(nullptr)) << "the command ends; the user runs it again";
    ASSERT_EQ(shell.started().size(), 1);
    EXPECT_EQ(shell.started()[0].program, "nmcli");
    // The name stays one argument, blanks and semicolon included, so no shell reads it.
    EXPECT_EQ(shell.started()[0].arguments, (QStringList{"connection", "up", "id", "Home WiFi; reboot"}));
    EXPECT_EQ(prompter.boxes().size(), 1);
}

TEST_F(DialQuestion, DialerThatCannotStartIsReported)
{
    setLine(false);
    registry.setString(RegRoot::CurrentUser, QStringLiteral("RemoteAccess"), QStringLiteral("Default"),
                       QStringLiteral("Home WiFi"));
    // The dialer fails to start, so a second box must report it and name the connection.
    shell.canStart = false;
    prompter.script(MsgAnswer::Yes);
    EXPECT_FALSE(check.ConfirmConnected(nullptr));
    ASSERT_EQ(prompter.boxes().size(), 2);
    EXPECT_EQ(prompter.boxes()[1].title, "Error message");
    EXPECT_TRUE(prompter.boxes()[1].text.contains("could not be started"));
    EXPECT_TRUE(prompter.boxes()[1].text.contains("Home WiFi"));
}

TEST_F(DialQuestion, NoConnectionNameIsReportedInsteadOfStartingNmcliBare)
{
    setLine(false);
    // A number where a connection name belongs counts as no name.
    registry.setValue(RegRoot::CurrentUser, QStringLiteral("RemoteAccess"), QStringLiteral("Default"),
                      REG_DWORD, QByteArray("\x01\0\0\0", 4));
    prompter.script(MsgAnswer::Yes);
    EXPECT_FALSE(check.ConfirmConnected(nullptr));
    EXPECT_TRUE(shell.started().isEmpty());
    ASSERT_EQ(prompter.boxes().size(), 2);
    EXPECT_TRUE(prompter.boxes()[1].text.contains("DialConnection"));
}

} // namespace
} // namespace kestrix
