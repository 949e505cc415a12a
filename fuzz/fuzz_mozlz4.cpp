// Any bytes after the mozLz4 magic, as a Firefox backup's size field and LZ4
// block: the unpacker never reads or writes past either, refuses a size the
// block cannot give, and what it gives is exactly the size the header says.

#include "FuzzCheck.h"
#include "base/bookmarks/BrowserStores.h"

#include <cstdint>

using namespace kestrix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray content =
        QByteArray("mozLz40\0", 8) + QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray json;
    QString reason;
    if (UnpackMozLz4(content, &json, &reason)) {
        FUZZ_CHECK(reason.isEmpty());
        const auto *field = reinterpret_cast<const uchar *>(content.constData() + 8);
        const qint64 expected = qint64(field[0]) | qint64(field[1]) << 8 | qint64(field[2]) << 16 |
                                qint64(field[3]) << 24;
        FUZZ_CHECK(json.size() == expected);
        ForEachJsonLink(json, [](const QString &) {}, &reason);
    } else {
        FUZZ_CHECK(!reason.isEmpty());
    }
    return 0;
}
