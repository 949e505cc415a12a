#include "base/maintain/AddPass.h"

#include "base/hostsdb/HostTable.h"
#include "base/maintain/ReportData.h"
#include "base/resolve/Resolver.h"
#include "base/resolve/ServerName.h"

#include <utility>

namespace kestrix {

AddPass::AddPass(HostTable &hosts, ReportData &report, Resolver &resolver, QObject *parent)
    : LookupPass(resolver, parent), m_hosts(hosts), m_report(report)
{
}

void AddPass::start(QStringList lines, Mode mode, int inFlight)
{
    m_mode = mode;
    m_names.clear();
    for (const QString &line : lines)
        m_names << ServerNameOf(line);
    m_knownWhenAsked.assign(size_t(m_names.size()), false);
    const int lineCount = int(m_names.size());
    Items items;
    items.total = lineCount;
    items.nameOf = [this](qsizetype i) { return m_names.at(i); };
    items.starting = [this, lineCount](qsizetype i) {
        // An empty line (a trailing line break, most often) names no server.
        if (!m_names.at(i).isEmpty())
            emit lineStarted(int(i) + 1, lineCount, m_names.at(i));
    };
    items.ask = [this](qsizetype i, QObject *context, Resolver::Callback done) {
        return ask(i, context, std::move(done));
    };
    items.apply = [this](qsizetype i, const LookupAnswer &answer) { apply(i, answer); };
    run(std::move(items), inFlight);
}

bool AddPass::isKnown(const QString &name)
{
    return m_mode == Mode::FindDns ? m_hosts.FindIpInHosts(name) >= 0 : m_hosts.knowsName(name);
}

bool AddPass::ask(qsizetype item, QObject *context, Resolver::Callback done)
{
    const QString &name = m_names.at(item);
    if (name.isEmpty())
        return false;
    if (isKnown(name)) {
        m_knownWhenAsked[size_t(item)] = true;
        return false;
    }
    if (m_mode == Mode::FindDns) {
        resolver().GetHostByIP(name, context, std::move(done));
        return true;
    }
    // Text that cannot be a server name is never asked for: whatever a
    // name server made of it, it would not make a hosts file line.
    if (!isValidHostName(name))
        return false;
    resolver().GetIPByHost(name, context, std::move(done));
    return true;
}

void AddPass::apply(qsizetype item, const LookupAnswer &answer)
{
    const QString &name = m_names.at(item);
    if (name.isEmpty())
        return;
    // Known when asked, or learnt from an earlier line since.
    if (m_knownWhenAsked[size_t(item)] || isKnown(name)) {
        emit alreadyKnown(name);
        return;
    }
    const QString &strIpAddress = answer.text;
    if (strIpAddress.isEmpty()) {
        emit notFound(name);
        m_report.append(ReportData::List::NotFound, name);
    } else {
        emit found(name, strIpAddress);
        m_report.append(ReportData::List::Add, name);
        // The table sets the modified flag.
        if (m_mode == Mode::FindDns)
            m_hosts.add(strIpAddress, name);
        else
            m_hosts.add(name, strIpAddress);
    }
}

} // namespace kestrix
