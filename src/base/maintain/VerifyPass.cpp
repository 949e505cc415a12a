#include "base/maintain/VerifyPass.h"

#include "base/hostsdb/HostTable.h"
#include "base/maintain/ReportData.h"

#include <ranges>
#include <utility>

namespace kestrix {

VerifyPass::VerifyPass(HostTable &hosts, ReportData &report, Resolver &resolver, QObject *parent)
    : LookupPass(resolver, parent), m_hosts(hosts), m_report(report)
{
}

namespace {

template <typename Rows> std::vector<qsizetype> keptRows(const HostTable &hosts, const Rows &rows)
{
    std::vector<qsizetype> kept;
    kept.reserve(size_t(std::ranges::size(rows)));
    for (const qsizetype row : rows) {
        if (!hosts.isOverride(row))
            kept.push_back(row);
    }
    return kept;
}

} // namespace

std::vector<qsizetype> VerifyPass::withoutOverrides(const std::vector<qsizetype> &rows) const
{
    return keptRows(m_hosts, rows);
}

std::vector<qsizetype> VerifyPass::allButOverrides() const
{
    return keptRows(m_hosts, std::views::iota(qsizetype(0), m_hosts.count()));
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
