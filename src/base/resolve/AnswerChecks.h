#pragma once

#include <QString>
#include <QStringList>

struct hostent;

namespace kestrix {

// What a name server answers may end up in the hosts file. These checks take
// what c-ares hands over and give only what may be used; anything else is
// "not found". They need nothing of the resolver, so they can be tried on any
// reply.

// A host name as it may enter the hosts file: letters, digits, '-', '_' and
// '.', at most 253 characters, not starting with '-', and not an IPv4
// address in any form the system reads as one (an IPv6 address fails already
// on its ':'). This is the check for names the user types or the bookmark
// scans collect; c-ares itself refuses to ask for what DNS cannot hold.
bool isValidHostName(const QString &name);

// A name as it may come back from a name server: a valid host name whose
// labels are 1 to 63 characters, without an empty label or a trailing dot.
bool isValidAnswerName(const QString &name);

// The name of a PTR answer, or empty when it fails isValidAnswerName.
QString checkedPtrName(const hostent *host);

// The addresses of an answer to a question for `family` (AF_INET or
// AF_INET6), formatted from their binary form; empty when the answer is of
// another family or its addresses are not of that family's length.
QStringList checkedAddresses(const hostent *host, int family);

// The text form of an address of `family`; empty for an unknown family.
// Addresses are always formatted here from binary, never copied from text a
// server sent.
QString formatAddress(int family, const char *bytes);

} // namespace kestrix
