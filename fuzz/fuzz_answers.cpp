// Feeds bytes as a DNS reply to c-ares's own parsers and then through the
// answer checks: whatever the checks let through must be fit for the hosts
// file. The rules are restated here on purpose, so a fault in the checks
// cannot hide behind itself.

#include "FuzzCheck.h"
#include "base/resolve/AnswerChecks.h"

#include <ares.h>
#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <netdb.h>

namespace {

bool isHostsFileName(const QString &name)
{
    const QByteArray bytes = name.toLatin1();
    if (bytes.isEmpty() || bytes.size() > 253 || bytes.front() == '-' || QString::fromLatin1(bytes) != name)
        return false;
    for (const QByteArray &label : bytes.split('.')) {
        if (label.isEmpty() || label.size() > 63)
            return false;
        for (const char c : label) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '_';
            if (!ok)
                return false;
        }
    }
    return true;
}

// Every address accepted for `family` parses back to the bytes it came from.
void checkAddresses(const hostent *host, int family)
{
    const QStringList addresses = kestrix::checkedAddresses(host, family);
    if (addresses.isEmpty())
        return;
    const size_t length = family == AF_INET ? 4 : 16;
    FUZZ_CHECK(host->h_addrtype == family && size_t(host->h_length) == length);
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        unsigned char bytes[16] = {};
        FUZZ_CHECK(inet_pton(family, addresses[i].toLatin1().constData(), bytes) == 1);
        FUZZ_CHECK(memcmp(bytes, host->h_addr_list[i], length) == 0);
    }
}

// An answer's addresses are checked for the family asked and for the other
// one, as a hostile server may answer either.
void checkBothFamilies(const hostent *host)
{
    checkAddresses(host, AF_INET);
    checkAddresses(host, AF_INET6);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int length = int(size);
    if (size_t(length) != size)
        return 0;

    const unsigned char address[4] = {192, 0, 2, 1};
    hostent *host = nullptr;
    if (ares_parse_ptr_reply(data, length, address, sizeof address, AF_INET, &host) == ARES_SUCCESS) {
        const QString name = kestrix::checkedPtrName(host);
        FUZZ_CHECK(name.isEmpty() || isHostsFileName(name));
    }
    if (host)
        ares_free_hostent(host);

    host = nullptr;
    ares_addrttl ttls4[8];
    int count4 = 8;
    if (ares_parse_a_reply(data, length, &host, ttls4, &count4) == ARES_SUCCESS)
        checkBothFamilies(host);
    if (host)
        ares_free_hostent(host);

    host = nullptr;
    ares_addr6ttl ttls6[8];
    int count6 = 8;
    if (ares_parse_aaaa_reply(data, length, &host, ttls6, &count6) == ARES_SUCCESS)
        checkBothFamilies(host);
    if (host)
        ares_free_hostent(host);
    return 0;
}
