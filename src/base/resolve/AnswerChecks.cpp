#include "base/resolve/AnswerChecks.h"

#include <arpa/inet.h>
#include <netdb.h>

namespace kestrix {

namespace {

// The longest a name or one of its labels may be on the wire, dots aside.
constexpr qsizetype kMostNameLength = 253;
constexpr qsizetype kMostLabelLength = 63;

bool isNameCharacter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'_' || c == u'.';
}

int addressLength(int family)
{
    switch (family) {
    case AF_INET:
        return 4;
    case AF_INET6:
        return 16;
    default:
        return 0;
    }
}

// Text the system reads as an IPv4 address rather than as a name: besides
// "192.0.2.1" also the short and numeric forms ("10.1", "3232235777",
// "0x7f.1") that getaddrinfo takes for addresses, with or without a
// final dot.
bool isIpv4Form(const QString &name)
{
    QByteArray ascii = name.toLatin1();
    if (ascii.endsWith('.'))
        ascii.chop(1);
    in_addr address = {};
    return inet_aton(ascii.constData(), &address) != 0;
}

} // namespace

bool isValidHostName(const QString &name)
{
    if (name.isEmpty() || name.size() > kMostNameLength || name.front() == u'-')
        return false;
    for (const QChar c : name) {
        if (!isNameCharacter(c.unicode()))
            return false;
    }
    // An address names no server: "192.0.2.1 192.0.2.1" is no hosts file
    // line, and a name server is never asked for one.
    return !isIpv4Form(name);
}

bool isValidAnswerName(const QString &name)
{
    if (!isValidHostName(name))
        return false;
    // A hosts file line with "a..b" or "a.b." never matches a look-up, and a
    // label DNS cannot carry means c-ares let through what no server sent.
    qsizetype labelStart = 0;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != u'.')
            continue;
        const qsizetype length = i - labelStart;
        if (length == 0 || length > kMostLabelLength)
            return false;
        labelStart = i + 1;
    }
    return true;
}

QString checkedPtrName(const hostent *host)
{
    if (!host || !host->h_name)
        return {};
    // Latin-1 keeps every byte one character, so a byte outside ASCII fails
    // the check instead of being decoded into something that might pass.
    const QString name = QString::fromLatin1(host->h_name);
    return isValidAnswerName(name) ? name : QString();
}

QStringList checkedAddresses(const hostent *host, int family)
{
    const int length = addressLength(family);
    if (!host || length == 0 || host->h_addrtype != family || host->h_length != length)
        return {};
    QStringList addresses;
    for (char **address = host->h_addr_list; address && *address; ++address)
        addresses.append(formatAddress(family, *address));
    return addresses;
}

QString formatAddress(int family, const char *bytes)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (!inet_ntop(family, bytes, text, sizeof text))
        return {};
    return QString::fromLatin1(text);
}

} // namespace kestrix
