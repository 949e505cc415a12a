#include "base/maintain/AddPass.h"

#include "base/hostsdb/HostTable.h"
#include "base/maintain/ReportData.h"
#include "base/resolve/Resolver.h"
#include "base/resolve/ServerName.h"

#include <utility>

namespace kestrix {

AddPass::AddPass(HostTable &hosts, ReportData &report, Resolver &resolver, QObject *parent)
    : QObject(parent), m_hosts(hosts), m_report(report), m_resolver(resolver)
{
}

void AddPass::start(QStringList lines, Mode mode)
{
    m_lines = std::move(lines);
    m_mode = mode;
    m_line = 0;
    m_running = true;
    nextLine();
}

void AddPass::nextLine()
{
    const int lineCount = int(m_lines.size());
    while (++m_line <= lineCount) {
        m_name = ServerNameOf(m_lines.at(m_line - 1));
        // An empty line (a trailing line break, most often) names no server.
        if (m_name.isEmpty())
            continue;
        emit lineStarted(m_line, lineCount, m_name);
        if (isKnown()) {
            emit alreadyKnown(m_name);
            continue;
        }
        lookUp();
        return;
    }
    m_running = false;
    emit finished();
}

bool AddPass::isKnown() const
{
    return m_mode == Mode::FindDns ? m_hosts.FindIpInHosts(m_name) >= 0 : m_hosts.knowsName(m_name);
}

void AddPass::lookUp()
{
    const auto done = [this](const LookupAnswer &answer) { answered(answer); };
    if (m_mode == Mode::FindDns) {
        m_resolver.GetHostByIP(m_name, this, done);
    } else if (isValidHostName(m_name)) {
        m_resolver.GetIPByHost(m_name, this, done);
    } else {
        // Text that cannot be a server name is never asked for: whatever a
        // name server made of it, it would not make a hosts file line.
        answered({});
    }
}

void AddPass::answered(const LookupAnswer &answer)
{
    const QString &strIpAddress = answer.text;
    if (strIpAddress.isEmpty()) {
        emit notFound(m_name);
        m_report.append(ReportData::List::NotFound, m_name);
    } else {
        emit found(m_name, strIpAddress);
        m_report.append(ReportData::List::Add, m_name);
        // The table sets the modified flag.
        if (m_mode == Mode::FindDns)
            m_hosts.add(strIpAddress, m_name);
        else
            m_hosts.add(m_name, strIpAddress);
    }
    nextLine();
}

} // namespace kestrix
