#include "hostsdb/HostsFile.h"

#include "hostsdb/HostsLimits.h"
#include "platform/FileLookup.h"
#include "platform/HugePages.h"
#include "platform/TextLines.h"

#include <QDir>
#include <cstring>

namespace kestrix::HostsFile {

namespace {

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

size_t countLines(QByteArrayView text)
{
    size_t lines = 1;
    if (text.isEmpty())
        return lines;
    const char *at = text.data();
    const char *const end = at + text.size();
    while (const void *lf = std::memchr(at, '\n', size_t(end - at))) {
        ++lines;
        at = static_cast<const char *>(lf) + 1;
    }
    return lines;
}

} // namespace

HostTable::Content parse(QByteArray text)
{
    HostTable::Content content;
    // One entry at most per line. Counting the lines costs less than letting
    // the array grow, and a guess from the file's size would be too large for
    // a block list's short lines and too small for long ones.
    content.entries.reserve(countLines(text));
    adviseHugePages(content.entries.data(), content.entries.capacity() * sizeof(HostTable::Entry));
    const char *base = text.constData();
    LineReader reader(text);
    QByteArrayView line;
    while (reader.next(line)) {
        if (line.isEmpty() || line[0] == '#' || isBlank(line[0]))
            continue;
        // A resolver makes nothing of such a line, and the helper that writes
        // the system's file refuses it: kept, it would make the table unsaveable.
        if (size_t(line.size()) > kMaxHostsLineBytes || line.contains('\0'))
            continue;
        qsizetype sep = 0;
        while (sep < line.size() && !isBlank(line[sep]))
            ++sep;
        HostTable::Entry e;
        const auto lineOffset = std::uint32_t(line.data() - base);
        if (sep == line.size()) {
            // No separator at all: the whole line is the name, with no address.
            e.nameOffset = lineOffset;
            e.nameLength = std::uint32_t(line.size());
            e.addressOffset = lineOffset;
            e.addressLength = 0;
        } else {
            qsizetype nameStart = sep + 1;
            while (nameStart < line.size() && isBlank(line[nameStart]))
                ++nameStart;
            e.addressOffset = lineOffset;
            e.addressLength = std::uint32_t(sep);
            e.nameOffset = lineOffset + std::uint32_t(nameStart);
            e.nameLength = std::uint32_t(line.size() - nameStart);
        }
        content.entries.push_back(e);
    }
    content.text = std::move(text);
    return content;
}

LoadResult load(const QString &dir)
{
    LoadResult result;
    result.path = findFileNoCase(dir, QStringLiteral("hosts"));
    if (result.path.isEmpty())
        return result;
    result.found = true;
    QByteArray text;
    result.read = readWholeFile(result.path, &text);
    if (!result.read)
        return result;
    result.content = parse(std::move(text));
    return result;
}

SaveResult save(const QString &dir, const HostTable &table, FileSystemCalls *calls)
{
    const QString found = findFileNoCase(dir, QStringLiteral("hosts"));
    if (!found.isEmpty()) {
        const QString backup = pathForWrite(dir, QStringLiteral("hosts.bak"));
        FileResult copied = copyFileSafely(found, backup, calls);
        if (!copied)
            return {backup, copied};
    }
    const QString hosts = found.isEmpty() ? QDir(dir).filePath(QStringLiteral("hosts")) : found;
    return {hosts, writeFileSafely(hosts, table.toHostsText(), 0644, calls)};
}

} // namespace kestrix::HostsFile
