/*
 * Looks up the server names of chosen rows again and keeps each entry's address only while the
 * name service still gives it. start() keeps the rows and hands LookupPass callbacks that turn an
 * item index into its row through rowOf(), so m_rows must stay unchanged for the whole run. Each
 * answer goes to apply(), which records it in the report and rewrites the entry when needed.
 */
#include "base/maintain/VerifyPass.h"

#include "base/hostsdb/HostTable.h"
#include "base/hostsdb/HostsFile.h"
#include "base/maintain/ReportData.h"
#include "base/platform/TextLines.h"

#include <arpa/inet.h>
#include <cstring>
#include <numeric>
#include <utility>

namespace kestrix {

namespace {

// The same address, however it is written ("2001:DB8::1" and
// "2001:db8:0::1" are one).
bool sameAddress(const QString &a, const QString &b)
{
    // Equal text needs no parsing; otherwise both are parsed, and the bytes are compared: 4 for
    // IPv4, 16 for IPv6. An unparsable `a` (family 0) never matches.
    if (a == b)
        return true;
    unsigned char x[16], y[16];
    const int family = HostsFile::parseAddress(toFileText(a), x);
    return family != 0 && HostsFile::parseAddress(toFileText(b), y) == family &&
           std::memcmp(x, y, family == AF_INET ? 4 : 16) == 0;
}

} // namespace

VerifyPass::VerifyPass(HostTable &hosts, ReportData &report, Resolver &resolver, QObject *parent)
    : LookupPass(resolver, parent), m_hosts(hosts), m_report(report)
{
}

VerifyScope::Selection VerifyPass::select(const std::vector<qsizetype> &rows) const
{
    return VerifyScope::select(m_hosts, rows);
}

VerifyScope::Selection VerifyPass::selectAll() const
{
    // Every row of the table, 0 up to count-1 (a count of 3 gives {0, 1, 2}), filtered like any
    // other selection.
    std::vector<qsizetype> all(size_t(m_hosts.count()));
    std::iota(all.begin(), all.end(), qsizetype(0));
    return select(all);
}

void VerifyPass::start(std::vector<qsizetype> rows, int inFlight)
{
    m_rows = std::move(rows);
    Items items;
    items.total = qsizetype(m_rows.size());
    items.nameOf = [this](qsizetype i) { return m_hosts.host(rowOf(i)); };
    items.starting = [this](qsizetype i) { m_hosts.setCurrentEntry(rowOf(i)); };
    items.apply = [this](qsizetype i, const LookupAnswer &answer) { apply(rowOf(i), answer); };
    // A name that fails isValidHostName is not asked (false). A colon in the stored address means
    // IPv6, so AAAA records are asked; otherwise A.
    items.ask = [this, &resolver = resolver()](qsizetype i, QObject *context, Resolver::Callback done) {
        const qsizetype row = rowOf(i);
        const QString host = m_hosts.host(row);
        if (!isValidHostName(host))
            return false;
        const bool v6 = m_hosts.addressBytes(row).contains(':');
        resolver.GetIPByHost(host, v6 ? AddressFamily::V6 : AddressFamily::V4, context, std::move(done));
        return true;
    };
    run(std::move(items), inFlight);
}

void VerifyPass::apply(qsizetype row, const LookupAnswer &answer)
{
    const QString name = m_hosts.host(row);
    // An empty answer text means not found: it is reported that way, and the entry is never
    // rewritten.
    const bool found = !answer.text.isEmpty();
    m_report.append(found ? ReportData::List::Verify : ReportData::List::NotFound, name);
    emit lookedUp(name, found);
    if (!found)
        return;
    // A name served by several addresses in turn gives them in a different
    // order each time: the entry is right while its address is one of them.
    const QString stored = m_hosts.address(row);
    for (const QString &address : answer.all) {
        if (sameAddress(stored, address))
            return;
    }
    if (sameAddress(stored, answer.text))
        return;
    // Only reached when no answered address matches the stored one.
    m_hosts.replaceAddress(row, answer.text);
    emit rewritten(row, stored, answer.text);
}

} // namespace kestrix
