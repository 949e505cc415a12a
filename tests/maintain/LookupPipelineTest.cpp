#include "base/maintain/LookupPipeline.h"

#include "support/FakeResolver.h"
#include "support/QtPrinters.h"

#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace kestrix {
namespace {

using test::FakeResolver;

// Runs a pipeline over a list of names and writes down, in order, every
// step it takes: "show i" when item i becomes the one shown, "apply i
// answer" when its answer is applied, "end" or "stopped" at the end.
class LookupPipelineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 8; ++i)
            resolver.addressesOf.insert(name(i), {QStringLiteral("192.0.2.%1").arg(i + 1)});
        resolver.addressesOf.remove(name(2)); // one name the service does not know
    }

    static QString name(qsizetype i) { return QStringLiteral("s%1.example").arg(i); }

    void run(qsizetype first, qsizetype end, int window)
    {
        LookupPipeline::Steps steps;
        steps.nameOf = [this](qsizetype i) { return names.value(i, name(i)); };
        steps.starting = [this](qsizetype i) {
            log << QStringLiteral("show %1").arg(i);
            inFlightAtShow = std::max(inFlightAtShow, resolver.held());
        };
        steps.apply = [this](qsizetype i, const LookupAnswer &a) {
            log << QStringLiteral("apply %1 %2").arg(i).arg(a.text.isEmpty() ? u"-"_qs : a.text);
        };
        steps.stopRequested = [this] { return stop; };
        steps.finished = [this](bool stopped) { log << (stopped ? u"stopped"_qs : u"end"_qs); };
        pipeline.start(first, end, window, std::move(steps));
    }

    bool waitForEnd()
    {
        return QTest::qWaitFor([this] { return !pipeline.isRunning(); }, 2000);
    }

    FakeResolver resolver;
    LookupPipeline pipeline{resolver};
    QStringList names; // overrides name(i) where set
    QStringList log;
    bool stop = false;
    int inFlightAtShow = 0;
};

QStringList sequentialLog(qsizetype first, qsizetype end)
{
    QStringList log;
    for (qsizetype i = first; i < end; ++i) {
        log << QStringLiteral("show %1").arg(i);
        log << QStringLiteral("apply %1 %2")
                   .arg(i)
                   .arg(i == 2 ? QStringLiteral("-") : QStringLiteral("192.0.2.%1").arg(i + 1));
    }
    log << QStringLiteral("end");
    return log;
}

// However many look-ups are in flight and in whatever order their answers
// come, the items are shown and applied exactly as one after the other.
TEST_F(LookupPipelineTest, AppliesAnswersInListOrderWhateverOrderTheyArriveIn)
{
    for (int window : {1, 3, 32}) {
        SCOPED_TRACE(window);
        log.clear();
        resolver.hold = true;
        run(0, 8, window);
        // The last name asked answers first, the first name last.
        while (resolver.held() > 0) {
            const QString newest = resolver.asked.last();
            if (!resolver.release(newest))
                resolver.releaseOne();
        }
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(log, sequentialLog(0, 8));
        resolver.asked.clear();
    }
}

TEST_F(LookupPipelineTest, KeepsAtMostTheWindowInFlightAndAsksEachNameOnce)
{
    resolver.hold = true;
    run(0, 8, 3);
    EXPECT_EQ(resolver.asked, (QStringList{name(0), name(1), name(2)}));
    // The first answer lets one more name be asked, never more than three at once.
    while (resolver.releaseOne())
        EXPECT_LE(resolver.held(), 3);
    ASSERT_TRUE(waitForEnd());
    QStringList all;
    for (int i = 0; i < 8; ++i)
        all << name(i);
    EXPECT_EQ(resolver.asked, all);
}

// The window counts look-ups in flight: answers that came early and wait for
// a slow one ahead of them make room for the names after them.
TEST_F(LookupPipelineTest, ASlowLookUpHoldsUpTheApplyingButNotTheAsking)
{
    resolver.hold = true;
    run(0, 8, 3);
    ASSERT_TRUE(resolver.release(name(1)));
    ASSERT_TRUE(resolver.release(name(2)));
    EXPECT_EQ(resolver.asked, (QStringList{name(0), name(1), name(2), name(3), name(4)}));
    EXPECT_EQ(log, QStringList{u"show 0"_qs});
    while (resolver.releaseOne())
        EXPECT_LE(resolver.held(), 3);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(log, sequentialLog(0, 8));
    EXPECT_EQ(resolver.asked.size(), 8) << "nothing is asked twice";
}

// Answers piled up behind a slow one are applied a few at a time, with the
// event loop getting its turns in between.
TEST_F(LookupPipelineTest, APileOfAnswersLeavesTheEventLoopItsTurns)
{
    resolver.hold = true;
    LookupPipeline::Steps steps;
    steps.nameOf = [](qsizetype i) { return name(i); };
    steps.starting = [](qsizetype) {};
    steps.apply = [this](qsizetype i, const LookupAnswer &) {
        QThread::msleep(3); // an item that takes a while to show
        log << QStringLiteral("apply %1").arg(i);
    };
    steps.finished = [this](bool) { log << u"end"_qs; };
    pipeline.start(0, 8, 32, std::move(steps));
    for (int i = 7; i >= 1; --i)
        ASSERT_TRUE(resolver.release(name(i)));
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [this] {
        if (!log.isEmpty() && log.last() != u"turn"_qs)
            log << u"turn"_qs;
    });
    turns.start(0);
    ASSERT_TRUE(resolver.release(name(0)));
    ASSERT_TRUE(waitForEnd());
    turns.stop();
    const qsizetype firstTurn = log.indexOf(u"turn"_qs);
    EXPECT_GT(firstTurn, log.indexOf(u"apply 0"_qs));
    EXPECT_LT(firstTurn, log.indexOf(u"apply 7"_qs));
    log.removeAll(u"turn"_qs);
    EXPECT_EQ(log, (QStringList{"apply 0", "apply 1", "apply 2", "apply 3", "apply 4", "apply 5", "apply 6",
                                "apply 7", "end"}));
}

TEST_F(LookupPipelineTest, WithAWindowOfOneAsksOnlyAfterTheLastAnswerWasApplied)
{
    resolver.hold = true;
    run(0, 3, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(resolver.held(), 1);
        EXPECT_EQ(resolver.asked.size(), i + 1);
        resolver.releaseOne();
    }
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(inFlightAtShow, 0) << "the item is shown before its name is asked";
}

TEST_F(LookupPipelineTest, StartsAtTheFirstItemGiven)
{
    run(5, 8, 32);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(log, sequentialLog(5, 8));
}

TEST_F(LookupPipelineTest, AnEmptyListEndsAtOnce)
{
    run(0, 0, 32);
    EXPECT_EQ(log, QStringList{u"end"_qs});
    EXPECT_FALSE(pipeline.isRunning());
}

// Text that cannot be a server name is not found without asking anyone.
TEST_F(LookupPipelineTest, NamesThatCannotBeServerNamesAreNotAsked)
{
    names = {name(0), QStringLiteral("two words"), QString(), QStringLiteral("a/b")};
    run(0, 4, 32);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(resolver.asked, QStringList{name(0)});
    EXPECT_EQ(log, (QStringList{"show 0", "apply 0 192.0.2.1", "show 1", "apply 1 -", "show 2", "apply 2 -",
                                "show 3", "apply 3 -", "end"}));
}

// While held (a question is open), answers wait; resuming goes on from the
// item the pass had reached, after the holder has returned.
TEST_F(LookupPipelineTest, HoldingKeepsAnswersUntilResumed)
{
    resolver.hold = true;
    run(0, 5, 32);
    resolver.releaseOne();
    resolver.releaseOne();
    ASSERT_EQ(log.last(), u"show 2"_qs);
    pipeline.hold();
    while (resolver.releaseOne()) {
    }
    EXPECT_EQ(log.last(), u"show 2"_qs);
    pipeline.resume();
    EXPECT_EQ(log.last(), u"show 2"_qs) << "nothing runs inside resume()";
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(log, sequentialLog(0, 5));
    EXPECT_EQ(resolver.asked.size(), 5) << "nothing is asked twice";
}

// Asked to stop while holding: nothing more is applied, and the look-ups
// still in flight are dropped.
TEST_F(LookupPipelineTest, StoppingAppliesNothingMoreAndDropsWhatIsInFlight)
{
    resolver.hold = true;
    run(0, 5, 32);
    resolver.releaseOne();
    resolver.releaseOne();
    pipeline.hold();
    resolver.releaseOne(); // the third answer arrives while the question is open
    stop = true;
    pipeline.resume();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(log, (QStringList{"show 0", "apply 0 192.0.2.1", "show 1", "apply 1 192.0.2.2", "show 2",
                                "stopped"}));
    EXPECT_EQ(resolver.held(), 0);
}

// The end of one run may start the next one straight away.
TEST_F(LookupPipelineTest, ANewRunCanStartFromTheEndOfTheLast)
{
    LookupPipeline::Steps again;
    again.nameOf = [](qsizetype i) { return name(i); };
    again.starting = [](qsizetype) {};
    again.apply = [this](qsizetype i, const LookupAnswer &) { log << QStringLiteral("again %1").arg(i); };
    again.finished = [this](bool) { log << u"again end"_qs; };
    LookupPipeline::Steps first;
    first.nameOf = again.nameOf;
    first.starting = again.starting;
    first.apply = [](qsizetype, const LookupAnswer &) {};
    first.finished = [&](bool) { pipeline.start(0, 2, 32, again); };
    pipeline.start(0, 1, 32, first);
    ASSERT_TRUE(QTest::qWaitFor([this] { return log.contains(u"again end"_qs); }, 2000));
    EXPECT_EQ(log, (QStringList{"again 0", "again 1", "again end"}));
}

} // namespace
} // namespace kestrix
