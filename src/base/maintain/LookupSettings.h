#pragma once

#include "base/platform/IniFile.h"

#include <QList>
#include <QStringList>

namespace kestrix {

class Resolver;

// LookupsInFlight: the most names a verify or bookmark pass asks for at
// once. More hides more of the line's round trips; 1 asks for one name
// after the other.
inline constexpr int kDefaultLookupsInFlight = 1024;
inline constexpr int kMostLookupsInFlight = 4096;

// The settings file's look-up settings, as the window and the command line
// take them: DnsServers replaces the resolver's name servers (before any
// look-up starts, as they cannot change later), LookupsInFlight goes into
// `inFlight`. A value that cannot be used is left out; what was left out is
// given as a sentence each, in that order.
QStringList ApplyLookupSettings(const QList<IniEntry> &settings, Resolver &resolver, int *inFlight);

} // namespace kestrix
