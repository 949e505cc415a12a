#pragma once

#include <QtGlobal>
#include <array>

namespace kestrix {

// How many look-ups the resolver keeps on the wire at once, learnt from how
// the answers come back, and when a look-up that has not been answered is
// taken for lost and asked again.
//
// A slow line (a modem) carries a few dozen answers a second: more queries
// than that only queue up in the modem, and once its buffer is full they are
// dropped. A fast line carries thousands, and every round trip spent with few
// queries out is wasted. Nothing is known of the line before its first
// answer, so the first flight may be as large as kFirstFlight: a bookmark
// file's worth of names goes out at once and comes back in one round trip.
// What keeps it from flooding a slow line is the resolver's look at its own
// queue to the line (a modem takes queries no faster than it sends them; see
// AresResolver). Once answers come, the window is kStart until a whole
// flight of them shows the rate at which they arrive; then it follows that
// rate times the shortest round trip seen (what the line holds), twice over
// so the line never idles, and never below kStart.
// While more than a tenth of the look-ups of a round trip are lost, it is
// halved, down to a few, and it grows back as they stop being lost. A few
// lost answers on a lossy line are asked again and do not slow the pass.
//
// Times are microseconds of a monotonic clock.
class LookupWindow
{
public:
    static constexpr int kFirstFlight = 512;
    static constexpr int kStart = 32;
    static constexpr int kMost = 4096;

    int size() const;

    // An answer came at `now` to a query sent at `sentAt`.
    void answered(qint64 sentAt, qint64 now);
    // A query was taken for lost and asked again.
    void lost(qint64 now);

    // How long a query may go unanswered before it is taken for lost: the
    // usual round trip with room for its variation, as TCP reckons it.
    qint64 retryAfter() const { return m_retryAfter; }
    qint64 shortestRoundTrip() const { return m_minRtt; }

    // New name servers: nothing learnt holds any more.
    void reset() { *this = LookupWindow(); }

private:
    void endRoundIfDue(qint64 now);

    static constexpr int kRateSpan = 32; // answers the arrival rate is measured over

    qint64 m_minRtt = 0; // 0: no answer yet
    qint64 m_smoothedRtt = 0;
    qint64 m_rttVariation = 0;
    qint64 m_retryAfter = 1000000; // before the first answer, as TCP starts

    // Arrival times of the last kRateSpan answers, oldest overwritten first.
    std::array<qint64, kRateSpan> m_arrivals{};
    int m_arrivalCount = 0;
    double m_rate = 0; // answers per microsecond: the best lately seen
    qint64 m_rateAt = 0;

    int m_lossCap = kMost;
    qint64 m_roundStart = 0;
    int m_roundAnswered = 0;
    int m_roundLost = 0;
};

} // namespace kestrix
