#include "app/MainWindowFixture.h"

#include <QDir>
#include <QFile>

namespace kestrix {
namespace {

using test::readFile;

const QByteArray kOld = "127.0.0.1 localhost\n192.0.2.1 old.example.org\n";

struct SessionCase
{
    const char *name;
    bool changed;
    bool interaction;
    MsgAnswer answer; // to the exit question, when it is asked
    bool saveFails;   // a directory in the way of the backup
    bool asked;       // the exit question was asked
    bool ends;        // the session may end; false: cancel() was called
    bool saved;       // the hosts file holds the added server
};

// The end of the desktop session, while a verify command has the hosts file
// parked: the exit question when the session lets the program ask, and the
// file back in place unless the session goes on.
class SessionEnd : public test::MainWindowFixture, public ::testing::WithParamInterface<SessionCase>
{
};

TEST_P(SessionEnd, AsksLikeExitAndPutsTheParkedFileBack)
{
    const SessionCase &c = GetParam();
    startWithHosts(kOld);
    if (c.changed)
        window->hostTable().add("www.example.org", "192.0.2.7");
    if (c.saveFails) {
        ASSERT_TRUE(QDir(systemDir.path()).mkdir("hosts.bak"));
    }
    window->DisableHostsFile();
    ASSERT_TRUE(window->hostsPlacement().isParked());
    prompter.script(c.answer);

    int interactionAsked = 0;
    int cancelled = 0;
    const bool ends = window->endSession(
        [&] {
            ++interactionAsked;
            return c.interaction;
        },
        [&] { ++cancelled; });

    EXPECT_EQ(ends, c.ends);
    EXPECT_EQ(cancelled, c.ends ? 0 : 1);
    // The session is asked for a person only when there is something to ask.
    EXPECT_EQ(interactionAsked, c.changed ? 1 : 0);
    const QStringList texts = boxTexts();
    EXPECT_EQ(texts.contains("Save changes to the Hosts database?"), c.asked) << boxList();
    EXPECT_EQ(prompter.boxes().size(), c.saveFails ? 2 : c.asked ? 1 : 0) << boxList();

    // Cancelled, the session goes on and so does the verify, parked.
    EXPECT_EQ(window->hostsPlacement().isParked(), !c.ends && !c.saveFails);
    EXPECT_EQ(QFile::exists(systemPath("Hosts.kex")), !c.ends && !c.saveFails);
    const QByteArray hosts =
        readFile(systemPath(window->hostsPlacement().isParked() ? "Hosts.kex" : "hosts"));
    EXPECT_EQ(hosts.contains("www.example.org"), c.saved);
    EXPECT_EQ(window->hostTable().isModified(), c.changed && !c.saved);
    EXPECT_EQ(quit->count(), 0) << "the session, not the program, decides when it ends";

    EXPECT_EQ(prompter.unexpected(), 0);

    // The close every window gets as the session ends asks nothing more.
    if (c.ends) {
        const qsizetype boxes = prompter.boxes().size();
        window->close();
        EXPECT_EQ(quit->count(), 1);
        EXPECT_EQ(prompter.boxes().size(), boxes) << boxList();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionEnd,
    ::testing::Values(
        SessionCase{"unchanged", false, true, MsgAnswer::Yes, false, false, true, false},
        SessionCase{"changed_without_interaction", true, false, MsgAnswer::Yes, false, false, true, false},
        SessionCase{"changed_yes", true, true, MsgAnswer::Yes, false, true, true, true},
        SessionCase{"changed_no", true, true, MsgAnswer::No, false, true, true, false},
        SessionCase{"changed_cancel", true, true, MsgAnswer::Cancel, false, true, false, false},
        // As at Exit, a save that failed keeps the program, and the session, going.
        SessionCase{"changed_yes_save_fails", true, true, MsgAnswer::Yes, true, true, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrix
