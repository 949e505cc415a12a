#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace kestrix {

class HostTable;
class ReportData;
class Resolver;
struct LookupAnswer;

// The add pass without a window: every line is cut to a server name, looked
// up unless the table knows it already, and entered into the table when
// found. Look-ups answer later, so a run goes one line at a time: a line is
// started, its answer is applied, then the next line starts.
class AddPass : public QObject
{
    Q_OBJECT

public:
    // Find Ip: the lines name servers, their addresses are wanted. Find Dns:
    // the lines are addresses, their server names are wanted.
    enum class Mode { FindIp, FindDns };

    AddPass(HostTable &hosts, ReportData &report, Resolver &resolver, QObject *parent = nullptr);

    // Works through `lines`; returns when a line waits for its answer or the
    // run has ended.
    void start(QStringList lines, Mode mode);
    bool isRunning() const { return m_running; }

signals:
    // Line `line` (from 1) of `lineCount`, cut to `name`, is in hand. An
    // empty line names no server and is passed over without a word.
    void lineStarted(int line, int lineCount, const QString &name);
    void alreadyKnown(const QString &name);
    // Told before the table takes the new entry.
    void found(const QString &name, const QString &answer);
    void notFound(const QString &name);
    void finished();

private:
    // Works through lines until one needs a look-up or none is left.
    void nextLine();
    bool isKnown() const;
    void lookUp();
    void answered(const LookupAnswer &answer);

    HostTable &m_hosts;
    ReportData &m_report;
    Resolver &m_resolver;
    QStringList m_lines;
    Mode m_mode = Mode::FindIp;
    int m_line = 0;
    bool m_running = false;
    QString m_name; // the line in hand, cut to its server
};

} // namespace kestrix
