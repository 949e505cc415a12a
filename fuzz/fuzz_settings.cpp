// Any bytes as the settings file: read, then one of the keys Kestrix writes
// is written into it by the real writer and the file read again. The value
// written is the one the key's section now holds, and every other line is as
// it was.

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

std::optional<QString> sectionName(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(u']');
    return (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
}

// The value of the first `key` line of the first `section`, as the writer
// looks them up: both without regard to case, blanks round them ignored.
std::optional<QString> sectionValue(const QList<QByteArray> &lines, const QString &section,
                                    const QString &key)
{
    bool inSection = false;
    for (const QByteArray &bytes : lines) {
        const QString line = fromFileText(bytes);
        if (const auto name = sectionName(line)) {
            if (inSection)
                return std::nullopt;
            inSection = name->compare(section, Qt::CaseInsensitive) == 0;
        } else if (inSection) {
            const qsizetype equals = line.indexOf(u'=');
            if (equals >= 0 && line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
                return line.mid(equals + 1);
        }
    }
    return std::nullopt;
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

    const std::optional<QString> written = sectionValue(linesOf(after), section, key);
    FUZZ_CHECK(written && *written == value);
    bool read = false;
    for (const IniEntry &entry : parseIniEntries(after))
        read = read || (entry.key == key && entry.value == value);
    FUZZ_CHECK(read);

    // The lines differ in the key's line alone: replaced, inserted, or
    // appended after a new section line.
    const QList<QByteArray> old = linesOf(before);
    const QList<QByteArray> now = linesOf(after);
    const QByteArray keyLine = toFileText(key + u'=' + value);
    if (now == old) {
        FUZZ_CHECK(old.contains(keyLine)); // the key's line held the value already
        return 0;
    }
    qsizetype same = 0;
    while (same < old.size() && same < now.size() && old[same] == now[same])
        ++same;
    FUZZ_CHECK(same < now.size());
    const qsizetype tail = old.size() - same;
    if (now.size() == old.size()) {
        FUZZ_CHECK(now[same] == keyLine);
        FUZZ_CHECK(now.mid(same + 1) == old.mid(same + 1));
    } else if (now.size() == old.size() + 1) {
        FUZZ_CHECK(now[same] == keyLine);
        FUZZ_CHECK(now.mid(same + 1) == old.mid(same));
    } else {
        FUZZ_CHECK(now.size() == old.size() + 2 && tail == 0);
        FUZZ_CHECK(now[same] == toFileText(u'[' + section + u']') && now[same + 1] == keyLine);
    }
    return 0;
}
