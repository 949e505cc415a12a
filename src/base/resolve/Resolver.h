#pragma once

#include "base/platform/NameServer.h"
#include "base/resolve/AnswerChecks.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kestrix {

// What a look-up gives its caller. An empty `text` means the look-up found
// nothing: the name server said the name has no such address (NXDOMAIN,
// NODATA), the answer failed the checks, or the look-up was cancelled. When
// the name servers could not be asked at all (no answer in time, SERVFAIL,
// REFUSED, unreachable), `noAnswer` says so and `trouble` says why: that is
// no word on the name, and nothing may be concluded from it.
struct LookupAnswer
{
    QString text;    // the answer the commands use
    QStringList all; // every address of the name (GetIPByHost only)
    bool noAnswer = false;
    QString trouble = {};
};

// Which addresses a name is asked for.
enum class AddressFamily {
    Any, // IPv4 ones, else IPv6 ones
    V4,  // A records only
    V6,  // AAAA records only
};

// Turns server names into addresses and addresses into server names, over
// DNS only. Look-ups are asynchronous: a call returns at once and `done` runs
// later on the thread that owns the resolver, never inside the call itself.
// When `context` is destroyed first, `done` is not run.
class Resolver : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(const LookupAnswer &)>;

    using QObject::QObject;

    // The name's addresses of `family`; `text` is the first. Names are asked
    // as they are, never with a search domain added.
    virtual void GetIPByHost(const QString &name, AddressFamily family, QObject *context, Callback done) = 0;
    void GetIPByHost(const QString &name, QObject *context, Callback done)
    {
        GetIPByHost(name, AddressFamily::Any, context, std::move(done));
    }
    // The PTR name of an IPv4 or IPv6 literal; anything else is not found
    // without a query.
    virtual void GetHostByIP(const QString &address, QObject *context, Callback done) = 0;

    // Drops every look-up in flight: none of their callbacks will run.
    virtual void cancelAll() = 0;
    virtual int inFlight() const = 0;

    // Comma-separated "ip", "ip:port" or "[ipv6]:port". Refused while look-ups
    // are in flight; `error` says why.
    virtual bool setServers(const QString &list, QString *error) = 0;
    virtual std::optional<NameServer> firstServer() const = 0;
};

// Parses a DnsServers list; empty when any entry is not a valid address and
// port, with `error` naming the entry.
QList<NameServer> parseNameServers(const QString &list, QString *error);

} // namespace kestrix
