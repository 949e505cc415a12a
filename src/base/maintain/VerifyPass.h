#pragma once

#include "base/maintain/LookupPass.h"
#include "base/maintain/VerifyScope.h"

#include <QString>
#include <vector>

namespace kestrix {

class HostTable;
class ReportData;

// Verify and Verify All without a window: the servers of the given rows are
// looked up afresh, each address against the records of its own family (an
// IPv4 entry against A records, an IPv6 one against AAAA), and an entry whose
// address the name service no longer gives is rewritten with one of that
// family. Only the entry's own name is asked; its aliases and comment stay
// as they are. What DNS does not own is left alone (VerifyScope), neither
// looked up nor reported. Each look-up goes into the report's verify list,
// or its not-found list; one the name servers did not answer goes in
// neither (LookupPass).
//
// The hosts file is not parked here: whoever runs the pass parks it around
// the run, so the system cannot answer from it.
class VerifyPass : public LookupPass
{
    Q_OBJECT

public:
    VerifyPass(HostTable &hosts, ReportData &report, Resolver &resolver, QObject *parent = nullptr);

    // The rows of `rows` (in list order) that a pass over them looks up,
    // and how many it leaves alone for each reason.
    VerifyScope::Selection select(const std::vector<qsizetype> &rows) const;
    VerifyScope::Selection selectAll() const;

    // Looks up `rows`, as select() gives them. The row in hand is the
    // table's current entry.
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
