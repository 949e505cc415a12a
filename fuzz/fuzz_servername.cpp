// ServerNameOf on any text, decoded as a file's bytes are and as raw UTF-16
// code units (what a text box can hold).

#include "FuzzCheck.h"
#include "base/resolve/Resolver.h"
#include "base/resolve/ServerName.h"

#include <cstdint>
#include <cstring>

using namespace kestrix;

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

void check(const QString &line)
{
    const QString name = ServerNameOf(line);
    // It is cut out of the line, never made up.
    FUZZ_CHECK(line.contains(name));
    for (const QChar c : {u'/', u'?', u'#', u'@'})
        FUZZ_CHECK(!name.contains(c));
    FUZZ_CHECK(name.isEmpty() || (!isBlank(name.front()) && !isBlank(name.back())));
    // A single colon is a port, which never stays.
    FUZZ_CHECK(name.count(u':') != 1);
    // A name cut out once is cut to itself: the add box and the bookmark scans
    // may cut a name twice.
    FUZZ_CHECK(ServerNameOf(name) == name);

    if (isValidHostName(name)) {
        FUZZ_CHECK(name.size() <= 253 && name.front() != u'-');
        for (const QChar c : name) {
            const char16_t u = c.unicode();
            FUZZ_CHECK((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                       u == u'-' || u == u'_' || u == u'.');
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto *bytes = reinterpret_cast<const char *>(data);
    check(QString::fromUtf8(bytes, qsizetype(size)));
    QString units(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, size_t(units.size()) * sizeof(QChar));
    check(units);
    return 0;
}
