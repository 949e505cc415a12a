#pragma once

#include "base/maintain/LookupPass.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kestrix {

class HostTable;
class ReportData;

// The add pass without a window: every line is cut to a server name, looked
// up unless the table knows it already, and entered into the table when
// found. Up to `inFlight` look-ups are asked at once, yet the lines are
// started and their answers applied strictly in order, one line at a time,
// so a run reads as if it asked for one name after the other; with 1 it
// does. A name the table did not know when it was asked, but learnt from an
// earlier line since, counts as known.
class AddPass : public LookupPass
{
    Q_OBJECT

public:
    // Find Ip: the lines name servers, their addresses are wanted. Find Dns:
    // the lines are addresses, their server names are wanted.
    enum class Mode { FindIp, FindDns };

    AddPass(HostTable &hosts, ReportData &report, Resolver &resolver, QObject *parent = nullptr);

    // Works through `lines`; returns when a line waits for its answer or the
    // run has ended.
    void start(QStringList lines, Mode mode, int inFlight = 1);

signals:
    // Line `line` (from 1) of `lineCount`, cut to `name`, is in hand. An
    // empty line names no server and is passed over without a word.
    void lineStarted(int line, int lineCount, const QString &name);
    void alreadyKnown(const QString &name);
    // Told before the table takes the new entry.
    void found(const QString &name, const QString &answer);
    void notFound(const QString &name);

private:
    bool isKnown(const QString &name);
    bool ask(qsizetype item, QObject *context, Resolver::Callback done);
    void apply(qsizetype item, const LookupAnswer &answer);

    HostTable &m_hosts;
    ReportData &m_report;
    QStringList m_names; // the lines, cut to their servers
    // Lines whose server the table knew when their turn to be asked came:
    // no look-up went out, and the table need not be searched again.
    std::vector<bool> m_knownWhenAsked;
    Mode m_mode = Mode::FindIp;
};

} // namespace kestrix
