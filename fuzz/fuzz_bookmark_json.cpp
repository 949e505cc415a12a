// Any bytes as a browser's JSON bookmark store: the reader walks whatever
// tree it is given without recursion, and every name cut from a link it
// gives is a whole server name on one line, one the name cutter leaves as it
// is.

#include "FuzzCheck.h"
#include "base/bookmarks/BookmarkNames.h"
#include "base/bookmarks/BrowserStores.h"
#include "base/resolve/ServerName.h"

#include <cstdint>

using namespace kestrix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView content(reinterpret_cast<const char *>(data), qsizetype(size));
    QString reason;
    const bool read = ForEachJsonLink(
        content,
        [](const QString &link) {
            const QString name = LinkName(link);
            if (name.isEmpty())
                return;
            FUZZ_CHECK(!name.contains(u'\n') && !name.contains(u'\r'));
            FUZZ_CHECK(ServerNameOf(name) == name);
        },
        &reason);
    FUZZ_CHECK(read == reason.isEmpty());
    return 0;
}
