#pragma once

// What the benchmark programs share: clocks, medians and quartiles, peak
// memory, child runs measured from outside, and waiting for a widget's paint.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

namespace kestrix::bench {

inline double nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Where a figure's runs lie: the median, the quartiles (interpolated between
// neighbouring runs, so that they mean something with a dozen runs too) and
// the extremes. scripts/bench judges a figure only when its target lies
// outside the quartiles.
struct Spread
{
    double median = 0;
    double q1 = 0;
    double q3 = 0;
    double min = 0;
    double max = 0;
};
Spread spreadOf(std::vector<double> values);

// Prints KEY with the median, then KEY_q1, KEY_q3, KEY_min and KEY_max, each
// with `decimals` places.
void printSpread(const char *key, const std::vector<double> &values, int decimals = 1);

inline double median(std::vector<double> values)
{
    return spreadOf(std::move(values)).median;
}

// The process's high-water mark of resident memory so far, in KiB.
long peakRssKb();

// A program run to its end, with what it printed, its wall time and its own
// peak resident memory (from wait4, so it is the child's alone).
struct ChildRun
{
    bool started = false;
    bool ok = false; // started and ended with status 0
    int status = 0;  // its exit status, or 128 + the signal that ended it
    double wallMs = 0;
    long peakKb = 0;
    QByteArray output; // with ChildOutput::Keep
};

// Where a child's standard output goes: kept in ChildRun::output, thrown
// away (so that writing it costs what writing to /dev/null costs), or passed
// on to ours.
enum class ChildOutput { Keep, Discard, PassOn };

// Runs `program`, found on PATH, with `args` and `extraEnv` ("NAME=value")
// added to the environment.
ChildRun runChild(const QString &program, const QStringList &args, const QStringList &extraEnv = {},
                  ChildOutput output = ChildOutput::Keep);

// The "key value" lines a child printed, looked up by key.
double valueOf(const QByteArray &output, const char *key);

// Counts the paint events of one widget (a view's viewport), to wait until
// it has been painted.
class PaintWatcher : public QObject
{
public:
    explicit PaintWatcher(QObject *target) : m_target(target) { target->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_target && event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    // Runs the event loop until the count passes `seen`, or `timeoutMs` goes by.
    bool waitPast(int seen, int timeoutMs = 30000) const
    {
        QElapsedTimer clock;
        clock.start();
        while (paints <= seen) {
            if (clock.elapsed() > timeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
    int paints = 0;

private:
    QObject *m_target;
};

inline void printValue(const char *key, double value)
{
    std::printf("%s %.1f\n", key, value);
}
inline void printValue(const char *key, long value)
{
    std::printf("%s %ld\n", key, value);
}

} // namespace kestrix::bench
