#pragma once

#include "base/platform/NameServer.h"
#include "base/resolve/AnswerChecks.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kestrix {

// What a look-up gives its caller. An empty `text` means "not found": a name
// server that says so, one that does not answer, an answer that fails the
// checks, and a cancelled look-up all look the same to the commands.
struct LookupAnswer
{
    QString text;    // the answer the commands use
    QStringList all; // every address of the name (GetIPByHost only)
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

    // IPv4 addresses, else IPv6 ones; `text` is the first.
    virtual void GetIPByHost(const QString &name, QObject *context, Callback done) = 0;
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
