/*
 * Answers look-ups from the test's tables. Each call records the query, builds its answer at once
 * and queues it. The answer reaches its callback later, either on a zero timer or, under hold,
 * when the test releases it.
 */
#include "support/FakeResolver.h"

#include <QCoreApplication>
#include <QTimer>

namespace kestrix::test {

void FakeResolver::GetIPByHost(const QString &name, AddressFamily family, QObject *context, Callback done)
{
    asked.append(name);
    // The tables are looked up in lower case, while asked keeps the query as given.
    if (unanswered.contains(name.toLower())) {
        queue(name, context, std::move(done),
              {{}, {}, true, QStringLiteral("Timeout while contacting DNS servers")});
        return;
    }
    QStringList all = addressesOf.value(name.toLower());
    if (family != AddressFamily::Any) {
        const bool v6 = family == AddressFamily::V6;
        all.removeIf([v6](const QString &address) { return address.contains(u':') != v6; });
    }
    queue(name, context, std::move(done), {all.value(0), all});
}

void FakeResolver::GetHostByIP(const QString &address, QObject *context, Callback done)
{
    asked.append(address);
    queue(address, context, std::move(done), {nameOf.value(address), {}});
}

void FakeResolver::queue(const QString &query, QObject *context, Callback done, LookupAnswer answer)
{
    m_pending.append({query, context, context != nullptr, std::move(done), std::move(answer)});
    // Only the first pending answer starts a timer, and deliver hands out everything queued by
    // then.
    if (!hold && m_pending.size() == 1)
        QTimer::singleShot(0, this, &FakeResolver::deliver);
}

void FakeResolver::deliver()
{
    if (hold)
        return;
    // The list is taken before delivery, so answers queued by callbacks during delivery start a
    // fresh list with their own timer.
    const QList<Pending> ready = std::exchange(m_pending, {});
    for (const Pending &p : ready)
        answer(p);
}

void FakeResolver::answer(const Pending &p)
{
    // A null context always gets its answer; a context destroyed since the call gets none.
    // Flushing posted meta-calls lets queued work finish before the next answer.
    if (!p.hasContext || p.context)
        p.done(p.answer);
    // A real resolver hands out each answer from a turn of the event loop,
    // and what a window leaves for the next turn (the item a pass shows)
    // has happened by the time the next answer comes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

bool FakeResolver::releaseOne()
{
    if (m_pending.isEmpty())
        return false;
    answer(m_pending.takeFirst());
    return true;
}

bool FakeResolver::release(const QString &query)
{
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        if (m_pending[i].query == query) {
            answer(m_pending.takeAt(i));
            return true;
        }
    }
    return false;
}

void FakeResolver::cancelAll()
{
    m_pending.clear();
}

bool FakeResolver::setServers(const QString &list, QString *error)
{
    const QList<NameServer> servers = parseNameServers(list, error);
    // A list that parses to no servers is refused, and the previous servers stay.
    if (servers.isEmpty())
        return false;
    m_servers = servers;
    serverLists.append(list);
    return true;
}

std::optional<NameServer> FakeResolver::firstServer() const
{
    if (m_servers.isEmpty())
        return std::nullopt;
    return m_servers.first();
}

} // namespace kestrix::test
