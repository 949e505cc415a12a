#pragma once

#include "base/maintain/LookupPass.h"

#include <QString>
#include <vector>

namespace kestrix {

class HostTable;
class ReportData;

// Verify and Verify All without a window: the servers of the given rows are
// looked up afresh, and an entry whose address the name service no longer
// gives is rewritten. An entry whose address is a deliberate override
// (0.0.0.0, loopback) is neither looked up nor reported. Each look-up goes
// into the report's verify list, or its not-found list.
//
// The hosts file is not parked here: whoever runs the pass parks it around
// the run, so the system cannot answer from it.
class VerifyPass : public LookupPass
{
    Q_OBJECT

public:
    VerifyPass(HostTable &hosts, ReportData &report, Resolver &resolver, QObject *parent = nullptr);

    // The rows of `rows` (in list order) that a pass over them looks up:
    // all but the overrides.
    std::vector<qsizetype> withoutOverrides(const std::vector<qsizetype> &rows) const;
    std::vector<qsizetype> allButOverrides() const;

    // Looks up `rows`, as withoutOverrides() gives them. The row in hand is
    // the table's current entry.
    void start(std::vector<qsizetype> rows, int inFlight);
    qsizetype rowOf(qsizetype item) const { return m_rows[size_t(item)]; }

signals:
    // The entry of `row` had `before` and now has the address the name service gives.
    void rewritten(qsizetype row, const QString &before, const QString &after);

private:
    void apply(qsizetype row, const LookupAnswer &answer);

    HostTable &m_hosts;
    ReportData &m_report;
    std::vector<qsizetype> m_rows; // the rows the pass looks up, in list order
};

} // namespace kestrix
