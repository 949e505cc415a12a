/*
 * Applies the DnsServers and LookupsInFlight settings and gathers one sentence for each value that
 * could not be used. An empty DnsServers leaves the resolver's servers as they are, and an empty
 * LookupsInFlight leaves `inFlight` untouched with no message.
 */
#include "base/maintain/LookupSettings.h"

#include "base/resolve/Resolver.h"

namespace kestrix {

namespace {

// The setting's value as a count; 0 when it is not a number from 1 to kMostLookupsInFlight.
int countOf(const QString &value)
{
    bool ok = false;
    const int count = value.toInt(&ok);
    return ok && count >= 1 && count <= kMostLookupsInFlight ? count : 0;
}

} // namespace

QStringList ApplyLookupSettings(const QList<IniEntry> &settings, Resolver &resolver, int *inFlight)
{
    QStringList problems;
    const QString servers = lastValue(settings, u"DnsServers");
    QString error;
    if (!servers.isEmpty() && !resolver.setServers(servers, &error))
        problems << QStringLiteral("The DnsServers setting was not used: %1. "
                                   "The system's name servers answer instead.")
                        .arg(error);
    const QString count = lastValue(settings, u"LookupsInFlight");
    if (count.isEmpty())
        return problems;
    // countOf gives 0 for "0", "4097" or "ten", so this test fails, *inFlight keeps the value it
    // came in with, and the message names that value.
    if (const int value = countOf(count))
        *inFlight = value;
    else
        problems << QStringLiteral(
                        "The LookupsInFlight setting was not used: \"%1\" is not a number from 1 to "
                        "%2. Kestrix asks for %3 names at once.")
                        .arg(count)
                        .arg(kMostLookupsInFlight)
                        .arg(*inFlight);
    return problems;
}

} // namespace kestrix
