#include "base/maintain/VerifyPass.h"

#include "base/hostsdb/HostTable.h"
#include "base/maintain/ReportData.h"

#include <numeric>
#include <utility>

namespace kestrix {

VerifyPass::VerifyPass(HostTable &hosts, ReportData &report, Resolver &resolver, QObject *parent)
    : LookupPass(resolver, parent), m_hosts(hosts), m_report(report)
{
}

std::vector<qsizetype> VerifyPass::withoutOverrides(const std::vector<qsizetype> &rows) const
{
    std::vector<qsizetype> kept;
    kept.reserve(rows.size());
    for (const qsizetype row : rows) {
        if (!m_hosts.isOverride(row))
            kept.push_back(row);
    }
    return kept;
}

std::vector<qsizetype> VerifyPass::allButOverrides() const
{
    std::vector<qsizetype> all(size_t(m_hosts.count()));
    std::iota(all.begin(), all.end(), qsizetype(0));
    return withoutOverrides(all);
}

void VerifyPass::start(std::vector<qsizetype> rows, int inFlight)
{
    m_rows = std::move(rows);
    Items items;
    items.total = qsizetype(m_rows.size());
    items.nameOf = [this](qsizetype i) { return m_hosts.name(rowOf(i)); };
    items.starting = [this](qsizetype i) { m_hosts.setCurrentEntry(rowOf(i)); };
    items.apply = [this](qsizetype i, const LookupAnswer &answer) { apply(rowOf(i), answer); };
    run(std::move(items), inFlight);
}

void VerifyPass::apply(qsizetype row, const LookupAnswer &answer)
{
    const QString name = m_hosts.name(row);
    const bool found = !answer.text.isEmpty();
    m_report.append(found ? ReportData::List::Verify : ReportData::List::NotFound, name);
    emit lookedUp(name, found);
    if (!found)
        return;
    // A name served by several addresses in turn gives them in a different
    // order each time: the entry is right while its address is one of them.
    const QString stored = m_hosts.address(row);
    if (stored == answer.text || answer.all.contains(stored))
        return;
    m_hosts.replaceAddress(row, answer.text);
    emit rewritten(row, stored, answer.text);
}

} // namespace kestrix
