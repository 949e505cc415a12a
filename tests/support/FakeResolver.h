#pragma once

#include "base/resolve/Resolver.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

namespace kestrix::test {

// A resolver that answers from tables, on the next turn of the event loop
// or when the test says so, for window tests that must not depend on a name server.
class FakeResolver : public Resolver
{
    Q_OBJECT

public:
    using Resolver::GetIPByHost;
    void GetIPByHost(const QString &name, AddressFamily family, QObject *context, Callback done) override;
    void GetHostByIP(const QString &address, QObject *context, Callback done) override;
    void cancelAll() override;
    int inFlight() const override { return int(m_pending.size()); }
    bool setServers(const QString &list, QString *error) override;
    std::optional<NameServer> firstServer() const override;

    // While `hold` is on, answers wait until the test releases them, so it
    // can look at the window while a look-up is in flight.
    bool hold = false;
    int held() const { return int(m_pending.size()); }
    // Delivers the oldest answer still waiting; false when there is none.
    bool releaseOne();
    // Delivers the oldest waiting answer to `query`, out of turn.
    bool release(const QString &query);

    QHash<QString, QStringList> addressesOf; // name -> addresses; missing: not found
    QSet<QString> unanswered;                // names no name server answers for
    QHash<QString, QString> nameOf;          // address -> name; missing: not found
    QStringList asked;                       // every query, in order
    QStringList serverLists;                 // every list setServers accepted

private:
    struct Pending
    {
        QString query;
        QPointer<QObject> context;
        bool hasContext;
        Callback done;
        LookupAnswer answer;
    };
    void queue(const QString &query, QObject *context, Callback done, LookupAnswer answer);
    static void answer(const Pending &p);
    void deliver();

    QList<Pending> m_pending;
    QList<NameServer> m_servers;
};

} // namespace kestrix::test
