#include "base/resolve/LookupWindow.h"

#include <algorithm>
#include <cmath>

namespace kestrix {

namespace {

constexpr qint64 kMillisecond = 1000;
// Answers closer together than this are taken as this far apart: a burst
// read in one go says the line is fast, not that it is infinitely fast.
constexpr qint64 kShortestSpan = 100;
constexpr int kSmallestCap = 4;

} // namespace

int LookupWindow::size() const
{
    if (m_minRtt == 0)
        return std::min(kFirstFlight, m_lossCap);
    int wanted = kStart;
    if (m_rate > 0) {
        const double holds = m_rate * double(m_minRtt);
        wanted = std::max(wanted, int(std::min(2 * holds + 8, double(kMost))));
    }
    return std::min(wanted, m_lossCap);
}

void LookupWindow::answered(qint64 sentAt, qint64 now)
{
    const qint64 rtt = std::max<qint64>(1, now - sentAt);
    if (m_minRtt == 0) {
        m_minRtt = rtt;
        m_smoothedRtt = rtt;
        m_rttVariation = rtt / 2;
    } else {
        m_minRtt = std::min(m_minRtt, rtt);
        m_rttVariation = (3 * m_rttVariation + std::abs(m_smoothedRtt - rtt)) / 4;
        m_smoothedRtt = (7 * m_smoothedRtt + rtt) / 8;
    }
    // Half a round trip more than usual before a query counts as lost, so
    // that answers read a little late never bring a second query.
    m_retryAfter =
        std::clamp(std::max(m_smoothedRtt + 4 * m_rttVariation, m_smoothedRtt * 3 / 2 + 10 * kMillisecond),
                   20 * kMillisecond, 3000 * kMillisecond);

    m_arrivals[size_t(m_arrivalCount % kRateSpan)] = now;
    ++m_arrivalCount;
    // A rate is only taken over a whole flight: a line with a token bucket
    // lets its first few answers through at once, as a fast line would.
    if (m_arrivalCount >= kRateSpan) {
        // The slot written next holds the oldest arrival.
        const qint64 oldest = m_arrivals[size_t(m_arrivalCount % kRateSpan)];
        const double rate = double(kRateSpan - 1) / double(std::max(now - oldest, kShortestSpan));
        // The best rate of the last few round trips: the line carries at
        // least that, and a pause on our side must not shrink the window.
        const qint64 keep = std::max<qint64>(4 * m_smoothedRtt, 200 * kMillisecond);
        if (rate >= m_rate || now - m_rateAt > keep) {
            m_rate = rate;
            m_rateAt = now;
        }
    }

    endRoundIfDue(now);
    ++m_roundAnswered;
}

void LookupWindow::lost(qint64 now)
{
    endRoundIfDue(now);
    ++m_roundLost;
}

void LookupWindow::endRoundIfDue(qint64 now)
{
    if (m_roundStart == 0) {
        m_roundStart = now;
        return;
    }
    if (now - m_roundStart < std::max<qint64>(m_smoothedRtt, kMillisecond))
        return;
    // A lossy line that loses one answer in a hundred loses a few in every
    // round: the window grows back through them, or it would stay as small
    // as the worst round ever left it.
    const int total = m_roundAnswered + m_roundLost;
    if (total > 0 && m_roundLost * 10 > total)
        m_lossCap = std::max(kSmallestCap, std::min(m_lossCap, size()) / 2);
    else if (total > 0)
        m_lossCap = std::min(kMost, m_lossCap * 2);
    m_roundStart = now;
    m_roundAnswered = 0;
    m_roundLost = 0;
}

} // namespace kestrix
