// Any bytes as the settings file: read, then one of the keys Kestrix writes
// is written into it by the real writer and the file read again by the real
// reader, which must now see the value written. Only the key's line and lines
// the reader takes for the key may have changed; every other line is as it
// was.

#include "FuzzCheck.h"
#include "base/platform/IniFile.h"
#include "base/platform/TextLines.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <cstdint>
#include <optional>

using namespace kestrix;

namespace {

struct Write
{
    const char *section;
    const char *key;
    const char *value;
};

// Keys as the options and bookmark tabs write them, with values that hold
// what a line could be misread for: "=", brackets, blanks at the ends, a ";".
const Write kWrites[] = {
    {"Options", "AlwaysOnTop", "y"},
    {"Bookmarks", "Explorer", "/home/ann/My Favourites=old [1]"},
    {"Bookmarks", "Netscape", ""},
    {"Options", "DnsServers", "127.0.0.1:5353,[::1]:53"},
    {"Options", "Startup", " \xc3\xbc; [Options] "},
};

QString settingsPath()
{
    // In memory where there is a /dev/shm: the file is rewritten per input.
    static QTemporaryDir dir(QFile::exists("/dev/shm") ? QStringLiteral("/dev/shm/kestrix-fuzz-XXXXXX")
                                                       : QString());
    FUZZ_CHECK(dir.isValid());
    return dir.filePath(QStringLiteral("kestrix.ini"));
}

QList<QByteArray> linesOf(const QByteArray &data)
{
    QList<QByteArray> lines;
    LineReader reader(data);
    QByteArrayView line;
    while (reader.next(line))
        lines.append(line.toByteArray());
    return lines;
}

// The entry the reader makes of one line, if any.
std::optional<IniEntry> entryOf(const QByteArray &line)
{
    const QList<IniEntry> entries = parseIniEntries(line);
    FUZZ_CHECK(entries.size() <= 1);
    return entries.isEmpty() ? std::nullopt : std::optional(entries.front());
}

bool readsAs(const QByteArray &line, const QString &key, const QString &value)
{
    const std::optional<IniEntry> entry = entryOf(line);
    return entry && entry->key == key && entry->value == value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray before(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<IniEntry> entries = parseIniEntries(before);
    for (const IniEntry &entry : entries)
        FUZZ_CHECK(!entry.key.contains(u'\n') && !entry.value.contains(u'\n'));

    const Write &write = kWrites[size % std::size(kWrites)];
    const QString section = QString::fromUtf8(write.section);
    const QString key = QString::fromUtf8(write.key);
    const QString value = QString::fromUtf8(write.value);
    const QString path = settingsPath();
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(before) == before.size());
    }
    FUZZ_CHECK(WriteIniString(section, key, value, path).ok);
    QByteArray after;
    FUZZ_CHECK(readWholeFile(path, &after).ok);

    // What the program will read back is what was written.
    FUZZ_CHECK(lastValue(parseIniEntries(after), key) == value);

    // The lines differ in the key's own line (replaced, inserted, or appended
    // after a new section line) and in later lines the reader took for the
    // key, which now hold the value as well.
    const QList<QByteArray> old = linesOf(before);
    const QList<QByteArray> now = linesOf(after);
    const qsizetype added = now.size() - old.size();
    FUZZ_CHECK(added >= 0 && added <= 2);
    qsizetype same = 0;
    while (same < old.size() && same < now.size() && old[same] == now[same])
        ++same;
    if (added == 2) {
        FUZZ_CHECK(same == old.size());
        FUZZ_CHECK(now[same] == toFileText(u'[' + section + u']') && readsAs(now[same + 1], key, value));
        return 0;
    }
    if (same == now.size())
        return 0; // every line that counts held the value already
    FUZZ_CHECK(readsAs(now[same], key, value));
    for (qsizetype i = same + 1; i < now.size(); ++i) {
        const QByteArray &was = old[i - added];
        if (now[i] == was)
            continue;
        const std::optional<IniEntry> wasEntry = entryOf(was);
        FUZZ_CHECK(wasEntry && wasEntry->key == key && readsAs(now[i], key, value));
    }
    return 0;
}
