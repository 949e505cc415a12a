#include "base/hostsdb/HostsFile.h"

#include "base/hostsdb/HostsHelper.h"
#include "base/hostsdb/HostsLimits.h"
#include "base/platform/FileLookup.h"
#include "base/platform/HugePages.h"
#include "base/platform/TextLines.h"

#include <QDir>
#include <cstring>

namespace kestrix::HostsFile {

namespace {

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

bool readEntry(QByteArrayView line, Fields *fields)
{
    qsizetype start = 0;
    while (start < line.size() && isBlank(line[start]))
        ++start;
    if (start == line.size() || line[start] == '#')
        return false;
    // A resolver makes nothing of such a line, and the helper that writes
    // the system's file refuses it: kept in the table, it would make the
    // table unsaveable. It stays in the file as it is.
    if (size_t(line.size()) > kMaxHostsLineBytes || line.contains('\0'))
        return false;
    qsizetype sep = start;
    while (sep < line.size() && !isBlank(line[sep]))
        ++sep;
    if (sep == line.size()) {
        // No separator at all: the whole rest is the name, with no address.
        *fields = {start, 0, start, line.size() - start};
        return true;
    }
    qsizetype nameStart = sep + 1;
    while (nameStart < line.size() && isBlank(line[nameStart]))
        ++nameStart;
    *fields = {start, sep - start, nameStart, line.size() - nameStart};
    return true;
}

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
    std::uint32_t lineNumber = 0;
    for (; reader.next(line); ++lineNumber) {
        Fields f;
        if (!readEntry(line, &f))
            continue;
        const auto lineOffset = std::uint32_t(line.data() - base);
        HostTable::Entry e;
        e.addressOffset = lineOffset + std::uint32_t(f.addressStart);
        e.addressLength = std::uint32_t(f.addressLength);
        e.nameOffset = lineOffset + std::uint32_t(f.nameStart);
        e.nameLength = std::uint32_t(f.nameLength);
        e.line = lineNumber;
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

SaveResult prepare(const QString &dir, const HostTable &table, QByteArray *onDisk)
{
    SaveResult result;
    const QString found = findFileNoCase(dir, QStringLiteral("hosts"));
    QByteArray text;
    if (!found.isEmpty()) {
        result.result = readWholeFile(found, &text);
        if (!result.result) {
            result.file = found;
            return result;
        }
    }
    result.edit = HostsEdit::edit(table, text);
    if (onDisk)
        *onDisk = std::move(text);
    return result;
}

SaveResult write(const QString &dir, const QByteArray &text, FileSystemCalls *calls)
{
    const QString found = findFileNoCase(dir, QStringLiteral("hosts"));
    if (!found.isEmpty()) {
        const QString backup = pathForWrite(dir, QStringLiteral("hosts.bak"));
        FileResult copied = copyFileSafely(found, backup, calls);
        if (!copied)
            return {backup, copied, {}};
    }
    const QString hosts = found.isEmpty() ? QDir(dir).filePath(QStringLiteral("hosts")) : found;
    return {hosts, writeFileSafely(hosts, text, 0644, calls), {}};
}

SaveResult save(const QString &dir, HostTable &table, const HostsHelper &helper)
{
    if (!helper.isNeededFor(dir))
        return save(dir, table);
    SaveResult prepared = prepare(dir, table);
    if (!prepared)
        return prepared;
    const HostsHelper::Outcome outcome = helper.run(HostsHelper::Operation::Save, prepared.edit.text);
    if (!outcome.done()) {
        prepared.file = pathForWrite(dir, QStringLiteral("hosts"));
        prepared.result = outcome.asFileResult();
        return prepared;
    }
    HostsEdit::adopt(table, prepared.edit);
    return prepared;
}

SaveResult save(const QString &dir, HostTable &table, FileSystemCalls *calls)
{
    SaveResult prepared = prepare(dir, table);
    if (!prepared)
        return prepared;
    SaveResult written = write(dir, prepared.edit.text, calls);
    written.edit = std::move(prepared.edit);
    if (written)
        HostsEdit::adopt(table, written.edit);
    return written;
}

} // namespace kestrix::HostsFile
