#include "base/hostsdb/HostsFile.h"

#include "base/hostsdb/HostsHelper.h"
#include "base/hostsdb/HostsLimits.h"
#include "base/platform/FileLookup.h"
#include "base/platform/HugePages.h"
#include "base/platform/TextLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <arpa/inet.h>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <sys/stat.h>

namespace kestrix::HostsFile {

namespace {

size_t countLines(QByteArrayView text)
{
    // Counted in blocks short enough for a byte-wide count, which compiles
    // to vector compares: a call to find each line end costs more than its
    // short line.
    size_t lines = 1;
    const auto *at = reinterpret_cast<const unsigned char *>(text.data());
    for (qsizetype left = text.size(); left > 0;) {
        const qsizetype block = std::min<qsizetype>(left, 255);
        unsigned char found = 0;
        for (qsizetype i = 0; i < block; ++i)
            found += at[i] == '\n';
        lines += found;
        at += block;
        left -= block;
    }
    return lines;
}

bool sameBytes(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), size_t(a.size())) == 0;
}

// inet_pton's IPv4 form, by hand: a million lines are read faster so. Four
// decimal numbers up to 255, dot-separated, with no leading zeros.
bool parseIpv4(QByteArrayView text, unsigned char *bytes)
{
    int octets = 0;
    int value = -1; // -1: no digit yet in this number
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            if (value == 0)
                return false; // a leading zero
            value = (value < 0 ? 0 : value * 10) + (c - '0');
            if (value > 255)
                return false;
        } else if (c == '.' && value >= 0 && octets < 3) {
            bytes[octets++] = static_cast<unsigned char>(value);
            value = -1;
        } else {
            return false;
        }
    }
    if (value < 0 || octets != 3)
        return false;
    bytes[3] = static_cast<unsigned char>(value);
    return true;
}

} // namespace

int parseAddress(QByteArrayView address, unsigned char (&bytes)[16])
{
    if (parseIpv4(address, bytes))
        return AF_INET;
    // INET6_ADDRSTRLEN with room for the NUL; anything longer is no address.
    char text[48];
    if (address.isEmpty() || address.size() >= qsizetype(sizeof text))
        return 0;
    std::memcpy(text, address.data(), size_t(address.size()));
    text[address.size()] = '\0';
    return ::inet_pton(AF_INET6, text, bytes) == 1 ? AF_INET6 : 0;
}

namespace {

// The fields of a line, before its address is checked; false for a line
// without a name. The bytes up to `readableEnd`, at or past the line's end,
// may be read.
bool splitFields(QByteArrayView line, Fields *fields, const char *readableEnd)
{
    // "#" ends what is read; the address and the name are all that matter
    // here, so it is looked for only as far as they go.
    const qsizetype end = line.size();
    const qsizetype readable = readableEnd - line.data();
    const auto fieldEnd = [&](qsizetype at) {
        // Every byte that ends a field is "#" (0x23) or below, and the bytes
        // of a name or an address are almost all above: eight at a time
        // are passed over while none of them is that low, and the first low
        // one is found from where the test flags it. The line's end is one
        // too, so a field that runs to it is read a word at a time to the
        // last, where the text goes on after the line.
        constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
        while (at + 8 <= readable) {
            const auto word = qFromLittleEndian<std::uint64_t>(line.data() + at);
            const std::uint64_t low = (word - kOnes * 0x24) & ~word & kHighs;
            at += low == 0 ? 8 : std::countr_zero(low) / 8;
            if (at >= end)
                return end;
            if (low != 0) {
                if (endsField(line[at]))
                    return at;
                ++at;
            }
        }
        while (at < end && !endsField(line[at]))
            ++at;
        return at;
    };
    qsizetype at = 0;
    while (at < end && isBlank(line[at]))
        ++at;
    const qsizetype addressStart = at;
    at = fieldEnd(at);
    const qsizetype addressEnd = at;
    while (at < end && isBlank(line[at]))
        ++at;
    const qsizetype nameStart = at;
    at = fieldEnd(at);
    const qsizetype hostLength = at - nameStart;
    if (hostLength == 0)
        return false;
    // The text shown runs on to the end of the line, comment and all, but
    // not into the blanks (or the CR of a CR LF) that end it.
    qsizetype shownEnd = line.size();
    while (shownEnd > nameStart && isBlank(line[shownEnd - 1]))
        --shownEnd;
    *fields = {addressStart, addressEnd - addressStart, nameStart, shownEnd - nameStart, hostLength};
    return true;
}

QByteArrayView addressOf(QByteArrayView line, const Fields &f)
{
    return line.sliced(f.addressStart, f.addressLength);
}

} // namespace

bool readEntry(QByteArrayView line, Fields *fields)
{
    // A resolver makes nothing of such a line, and the helper that writes
    // the system's file refuses it: kept in the table, it would make the
    // table unsaveable. It stays in the file as it is.
    if (size_t(line.size()) > kMaxHostsLineBytes || line.contains('\0'))
        return false;
    Fields f;
    if (!splitFields(line, &f, line.data() + line.size()) || !isAddress(addressOf(line, f)))
        return false;
    *fields = f;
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
    // Lines are read as readEntry reads them, with two shortcuts: a file
    // without a NUL byte (every hosts file but a broken one) is not searched
    // for one line by line, and an address the line before had is not
    // parsed again, as a block list gives one to all its lines.
    const bool holdsNul = std::memchr(base, '\0', size_t(text.size())) != nullptr;
    QByteArrayView lastAddress;
    LfLineReader reader(text);
    QByteArrayView line;
    while (reader.next(line)) {
        if (size_t(line.size()) > kMaxHostsLineBytes || (holdsNul && line.contains('\0')))
            continue;
        Fields f;
        if (!splitFields(line, &f, base + text.size()))
            continue;
        const QByteArrayView address = addressOf(line, f);
        if (!sameBytes(address, lastAddress)) {
            if (!isAddress(address))
                continue;
            lastAddress = address;
        }
        const auto lineOffset = std::uint32_t(line.data() - base);
        HostTable::Entry e;
        e.addressOffset = lineOffset + std::uint32_t(f.addressStart);
        e.addressLength = std::uint32_t(f.addressLength);
        e.nameOffset = lineOffset + std::uint32_t(f.nameStart);
        e.nameLength = std::uint32_t(f.nameLength);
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

namespace {

constexpr char kBackupName[] = "hosts.bak";

// The hosts file of a directory as a save finds it: where it is (empty when
// it is not there), its bytes and what identifies this state of it.
struct OnDisk
{
    QString found;
    QByteArray text;
    struct stat st = {};
    FileIdentity identity;
};

FileResult readOnDisk(const QString &dir, OnDisk *disk)
{
    disk->found = findFileNoCase(dir, QStringLiteral("hosts"));
    if (disk->found.isEmpty())
        return FileResult::success();
    const FileResult read = readWholeFile(disk->found, &disk->text, &disk->st);
    if (read)
        disk->identity = FileIdentity::of(disk->st);
    return read;
}

std::string bytesOf(QByteArrayView text)
{
    return {text.data(), size_t(text.size())};
}

// The file now holds `written`, which is the edit's text with lines another
// program appended meanwhile: the table must follow the file.
void followWritten(HostsEdit::Edit &edit, const std::string &written)
{
    if (QByteArrayView(written) == QByteArrayView(edit.text))
        return;
    // Only the appended lines are new: counted alone, not by loading the
    // whole file twice.
    const QByteArrayView tail = QByteArrayView(written).sliced(edit.text.size());
    edit.othersAdded += qsizetype(parse(tail.toByteArray()).entries.size());
    edit.text = QByteArray(written.data(), qsizetype(written.size()));
    edit.merged = true;
}

// How many times a save through the helper starts over when another program
// changes the file under it; the helper itself brings in appended lines.
constexpr int kMostHelperRounds = 8;

// Reads the file as it is now and makes the text a save of the table writes.
SaveResult editOnDisk(const QString &dir, const HostTable &table, OnDisk *disk)
{
    SaveResult result;
    result.result = readOnDisk(dir, disk);
    if (!result.result)
        result.file = disk->found;
    else
        result.edit = HostsEdit::edit(table, disk->text);
    return result;
}

// Backs the file read up and replaces it with `text`, checked against what
// was read; `remerge` makes the text anew when another program changed the
// file meanwhile.
SaveResult replace(const QString &dir, const OnDisk &disk, const QByteArray &text,
                   const std::function<bool(std::string_view, std::string *)> &remerge,
                   FileSystemCalls *calls, std::string *written)
{
    const QString hosts = disk.found.isEmpty() ? QDir(dir).filePath(QStringLiteral("hosts")) : disk.found;
    const std::string localDir = QFile::encodeName(dir).toStdString();
    // The lock keeps other saves out: what a killed save left is stale.
    removeStaleTemporaries(localDir, QFile::encodeName(QFileInfo(hosts).fileName()).toStdString());
    removeStaleTemporaries(localDir, kBackupName);
    if (!disk.found.isEmpty()) {
        const QString backup = pathForWrite(dir, QString::fromLatin1(kBackupName));
        const FileResult copied = copyContentSafely(disk.text, disk.st, backup, calls);
        if (!copied)
            return {backup, copied, {}};
    }
    CheckedReplace request;
    request.path = QFile::encodeName(hosts).toStdString();
    request.content = bytesOf(text);
    request.base = disk.identity;
    request.baseContent = bytesOf(disk.text);
    request.remerge = remerge;
    ReplaceOutcome outcome;
    const int e = replaceChecked(request, &outcome, calls);
    if (e == 0) {
        *written = std::move(outcome.written);
        return {hosts, FileResult::success(), {}};
    }
    FileResult failed = FileResult::failure(e);
    failed.reason = QString::fromLocal8Bit(replaceFailureText(e, outcome.oldFile).c_str());
    return {hosts, failed, {}};
}

} // namespace

SaveResult prepare(const QString &dir, const HostTable &table, QByteArray *onDisk)
{
    OnDisk disk;
    SaveResult result = editOnDisk(dir, table, &disk);
    if (onDisk)
        *onDisk = std::move(disk.text);
    return result;
}

SaveResult write(const QString &dir, const QByteArray &text, FileSystemCalls *calls)
{
    OnDisk disk;
    const FileResult read = readOnDisk(dir, &disk);
    if (!read)
        return {disk.found, read, {}};
    std::string written;
    return replace(dir, disk, text, {}, calls, &written);
}

SaveResult save(const QString &dir, HostTable &table, const HostsHelper &helper)
{
    if (!helper.isNeededFor(dir))
        return save(dir, table);
    SaveResult prepared;
    for (int round = 0; round < kMostHelperRounds; ++round) {
        OnDisk disk;
        prepared = editOnDisk(dir, table, &disk);
        if (!prepared)
            return prepared;
        const HostsHelper::Outcome outcome = helper.run(
            HostsHelper::Operation::Save, HostsHelper::frame(prepared.edit.text, disk.identity, disk.text));
        if (outcome.changed())
            continue;
        if (!outcome.done()) {
            prepared.file = pathForWrite(dir, QStringLiteral("hosts"));
            prepared.result = outcome.asFileResult();
            return prepared;
        }
        HostsEdit::adopt(table, prepared.edit);
        return prepared;
    }
    prepared.file = pathForWrite(dir, QStringLiteral("hosts"));
    prepared.result = FileResult::failure(kFileChanged);
    return prepared;
}

SaveResult save(const QString &dir, HostTable &table, FileSystemCalls *calls)
{
    OnDisk disk;
    SaveResult result = editOnDisk(dir, table, &disk);
    if (!result)
        return result;
    HostsEdit::Edit edit = std::move(result.edit);
    // Another program's change that slipped in just before the file was
    // replaced is merged as one found at the start would have been.
    auto remerge = [&table, &edit](std::string_view onDisk, std::string *content) {
        edit = HostsEdit::edit(table, QByteArrayView(onDisk.data(), qsizetype(onDisk.size())));
        *content = bytesOf(edit.text);
        return true;
    };
    std::string written;
    result = replace(dir, disk, edit.text, remerge, calls, &written);
    if (!result)
        return result;
    followWritten(edit, written);
    HostsEdit::adopt(table, edit);
    result.edit = std::move(edit);
    return result;
}

} // namespace kestrix::HostsFile
