#include "base/resolve/LookupWindow.h"

#include <gtest/gtest.h>

namespace kestrix {
namespace {

constexpr qint64 ms = 1000; // the window counts in microseconds

// `count` queries sent together at `start`, answered `rtt` later and then
// one every `spacing`, as a line of that speed delivers them.
qint64 answerFlight(LookupWindow &window, qint64 start, int count, qint64 rtt, qint64 spacing)
{
    qint64 at = start + rtt;
    for (int i = 0; i < count; ++i, at += spacing)
        window.answered(start, at);
    return at;
}

// Before the line has answered, a whole first flight may go out; its first
// answer brings it down to 32 until a flight of them shows the line's rate.
TEST(LookupWindow, StartsWithAFirstFlightAndASecondToWait)
{
    LookupWindow window;
    EXPECT_EQ(window.size(), 512);
    EXPECT_EQ(window.retryAfter(), 1000 * ms);
    window.answered(0, 150 * ms);
    EXPECT_EQ(window.size(), 32);
}

struct LineCase
{
    const char *label;
    qint64 rtt;
    qint64 spacing; // between answers: what the line carries
    int expected;
};

class LookupWindowLine : public ::testing::TestWithParam<LineCase>
{
};

// The window becomes what the line holds in one round trip, twice over.
TEST_P(LookupWindowLine, FollowsWhatTheLineCarries)
{
    const LineCase &line = GetParam();
    LookupWindow window;
    answerFlight(window, 0, 32, line.rtt, line.spacing);
    EXPECT_EQ(window.size(), line.expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, LookupWindowLine,
                         ::testing::Values(
                             // A modem: 60 answers a second, 150 ms away, holds 9; 32 is the least.
                             LineCase{"Modem", 150 * ms, 16500, 32},
                             // 1,000 answers a second 100 ms away hold 100: 2 x 100 + 8.
                             LineCase{"Broadband", 100 * ms, 1 * ms, 208},
                             // A burst that arrives all at once: as many as the window takes.
                             LineCase{"Burst", 150 * ms, 0, LookupWindow::kMost}),
                         [](const auto &info) { return std::string(info.param.label); });

// A line with a token bucket lets its first answers through at once, then
// keeps its pace: what counts is the whole flight, not its first burst.
TEST(LookupWindow, ALinesFirstBurstIsNotTakenForItsSpeed)
{
    LookupWindow window;
    const qint64 at = answerFlight(window, 0, 16, 150 * ms, 0);
    answerFlight(window, 0, 16, at + 16500, 16500);
    EXPECT_LT(window.size(), 64);
}

TEST(LookupWindow, WaitsLongerThanTheUsualRoundTripBeforeTakingAnAnswerForLost)
{
    LookupWindow window;
    answerFlight(window, 0, 200, 20 * ms, 0);
    // 1.5 x 20 ms + 10 ms once the round trips agree.
    EXPECT_NEAR(double(window.retryAfter()), 40.0 * ms, 1.0 * ms);
    EXPECT_EQ(window.shortestRoundTrip(), 20 * ms);

    LookupWindow slow;
    answerFlight(slow, 0, 50, 5000 * ms, 0);
    EXPECT_EQ(slow.retryAfter(), 3000 * ms) << "never longer than c-ares's own first try";
}

// One round trip on a line 100 ms away that carries 1,000 answers a second:
// `lost` queries are taken for lost, and a flight of 32 comes back.
qint64 round(LookupWindow &window, qint64 at, int lost)
{
    for (int i = 0; i < lost; ++i)
        window.lost(at);
    answerFlight(window, at - 100 * ms, 32, 100 * ms, 1 * ms);
    return at + 150 * ms;
}

// A round trip in which more than a tenth of the queries are lost halves
// the window; rounds without loss let it grow back.
TEST(LookupWindow, HalvesWhileManyAreLostAndGrowsBackAfter)
{
    LookupWindow window;
    answerFlight(window, 0, 32, 100 * ms, 1 * ms);
    ASSERT_EQ(window.size(), 208);
    qint64 at = 300 * ms;
    at = round(window, at, 5);
    at = round(window, at, 5);
    at = round(window, at, 0); // its first answer ends the second lossy round
    EXPECT_EQ(window.size(), 52);
    at = round(window, at, 0);
    round(window, at, 0);
    EXPECT_EQ(window.size(), 208);
}

// One lost answer among many is the line's noise, not a full line.
// A line that always loses a few answers still lets the window grow back
// after a bad stretch (the end of an earlier pass, where a handful of
// stragglers are most of a round).
TEST(LookupWindow, GrowsBackThroughALostAnswerHereAndThere)
{
    LookupWindow window;
    answerFlight(window, 0, 32, 100 * ms, 1 * ms);
    qint64 at = 300 * ms;
    at = round(window, at, 5);
    at = round(window, at, 5);
    at = round(window, at, 1);
    ASSERT_EQ(window.size(), 52);
    at = round(window, at, 1);
    round(window, at, 1);
    EXPECT_EQ(window.size(), 208);
}

TEST(LookupWindow, ALostAnswerHereAndThereDoesNotShrinkIt)
{
    LookupWindow window;
    answerFlight(window, 0, 32, 100 * ms, 1 * ms);
    qint64 at = 300 * ms;
    for (int i = 0; i < 5; ++i)
        at = round(window, at, 1);
    EXPECT_EQ(window.size(), 208);
}

TEST(LookupWindow, ResetForgetsTheLine)
{
    LookupWindow window;
    answerFlight(window, 0, 32, 150 * ms, 0);
    window.reset();
    EXPECT_EQ(window.size(), LookupWindow::kFirstFlight);
    EXPECT_EQ(window.retryAfter(), 1000 * ms);
}

} // namespace
} // namespace kestrix
