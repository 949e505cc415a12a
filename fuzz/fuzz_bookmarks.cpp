// Any bytes as a favourites shortcut and as a bookmark file: every name the
// scans give is a whole server name on one line, one the name cutter leaves
// as it is.

#include "FuzzCheck.h"
#include "base/bookmarks/BookmarkNames.h"
#include "base/resolve/ServerName.h"

#include <cstdint>

using namespace kestrix;

namespace {

void check(const QString &name)
{
    FUZZ_CHECK(!name.isEmpty());
    FUZZ_CHECK(!name.contains(u'\n') && !name.contains(u'\r'));
    FUZZ_CHECK(ServerNameOf(name) == name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView content(reinterpret_cast<const char *>(data), qsizetype(size));
    ForEachFavouriteName(content, check);
    ForEachBookmarkName(content, check);
    return 0;
}
