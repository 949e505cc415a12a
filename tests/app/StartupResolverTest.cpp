/*
 * Checks how the main window builds its name resolver during start, either by wrapping the
 * fixture's createResolver factory before start() or by building a frmMain from services() and
 * calling Form_Load directly. The tests look at when the factory runs compared with the splash and
 * the reading of directories, and at how a factory failure ends the start with one error box. They
 * also check how the DnsServers setting in the program's INI file reaches the resolver's
 * serverLists, or is refused with a message.
 */
#include "app/MainWindowFixture.h"
#include "base/resolve/Resolver.h"

namespace kestrix {
namespace {

using test::writeFile;

class ResolverAtStartup : public test::MainWindowFixture
{
};

TEST_F(ResolverAtStartup, IsCreatedRightAfterTheSplashIsShown)
{
    bool splashShown = false;
    // Starts true, so a factory that is never called fails the check below as well as the splash
    // check.
    bool directoriesRead = true;
    // The fixture's factory is kept so the wrapper can still hand back a resolver; the wrapper
    // only records the window's state at the moment it is called.
    const auto fake = createResolver;
    createResolver = [&](QString *error) {
        splashShown = window->splash() && window->splash()->isVisible();
        // An empty windowsDir at this point means the resolver was made before the directories
        // were read.
        directoriesRead = !window->windowsDir().isEmpty();
        return fake(error);
    };
    start();
    EXPECT_TRUE(splashShown);
    EXPECT_FALSE(directoriesRead);
    // The window holds the fixture's resolver object, so the wrapper passed the factory's result
    // through unchanged.
    EXPECT_EQ(&window->resolver(), resolver);
}

TEST_F(ResolverAtStartup, ResolverThatCannotStartEndsTheProgramWithTheReason)
{
    // The factory signals failure with an empty pointer and its reason written through error; that
    // text is expected verbatim as the box's text.
    createResolver = [](QString *error) {
        *error = QStringLiteral("The name resolver could not be started: Out of memory");
        return std::unique_ptr<Resolver>();
    };
    // Built here rather than through start() so that Form_Load's false result can be checked.
    window = std::make_unique<frmMain>(services());
    EXPECT_FALSE(window->Form_Load());
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_EQ(prompter.boxes()[0].title, "Error message");
    EXPECT_EQ(prompter.boxes()[0].text, "The name resolver could not be started: Out of memory");
    EXPECT_TRUE(!window->splash() || window->splash()->isHidden());
    // Waits past the roughly one-second timer that otherwise shows the window, proving the failed
    // start stopped it.
    QTest::qWait(1300);
    EXPECT_TRUE(window->isHidden()) << "the window must not appear after a failed start";
}

TEST_F(ResolverAtStartup, DnsServersSettingChoosesTheNameServers)
{
    // Read as every key of the file is: the key exactly as written, in any
    // section, the last line winning.
    writeFile(programDir.filePath("kestrix.INI"),
              "[Bookmarks]\r\nDnsServers=10.9.9.9\r\n[Options]\r\n"
              "dnsservers=10.8.8.8\r\nDnsServers=127.0.0.1:5353, [::1]:53\r\n");
    start();
    // The [Bookmarks] value and the lower-case key lose, and of the two DnsServers lines the later
    // one wins; its whole text, comma included, arrives as a single list entry.
    EXPECT_EQ(resolver->serverLists, QStringList{"127.0.0.1:5353, [::1]:53"});
    EXPECT_TRUE(prompter.boxes().isEmpty());
}

TEST_F(ResolverAtStartup, BadDnsServersSettingIsReportedAndTheSystemServersKept)
{
    writeFile(programDir.filePath("Kestrix.ini"), "[Options]\nDnsServers=ns1.example.org\n");
    start();
    // An empty serverLists means the system's servers stay in use.
    EXPECT_TRUE(resolver->serverLists.isEmpty());
    ASSERT_EQ(prompter.boxes().size(), 1);
    EXPECT_EQ(prompter.boxes()[0].title, "Error message");
    EXPECT_TRUE(prompter.boxes()[0].text.contains("ns1.example.org"));
}

TEST_F(ResolverAtStartup, WithoutDnsServersTheSystemServersAreKept)
{
    writeFile(programDir.filePath("Kestrix.ini"), "[Options]\nAlwaysOnTop=n\n");
    start();
    EXPECT_TRUE(resolver->serverLists.isEmpty());
    EXPECT_TRUE(prompter.boxes().isEmpty());
}

// The program's own resolver and registry together: the line state comes from
// the route to the first name server, which connect() decides without a packet.
TEST_F(ResolverAtStartup, LoopbackNameServerCountsAsAConnection)
{
    writeFile(programDir.filePath("Kestrix.ini"), "[Options]\nDnsServers=127.0.0.1:53\n");
    // The copy keeps the fixture's other services, so the prompter still records any box.
    frmMainServices real = services();
    real.createResolver = nullptr;
    real.registry = nullptr;
    window = std::make_unique<frmMain>(real);
    ASSERT_TRUE(window->Form_Load());
    EXPECT_TRUE(window->ConfirmConnected());
    EXPECT_TRUE(prompter.boxes().isEmpty());
}

} // namespace
} // namespace kestrix
