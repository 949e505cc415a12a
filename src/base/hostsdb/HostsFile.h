#pragma once

#include "base/hostsdb/HostTable.h"
#include "base/hostsdb/HostsEdit.h"
#include "base/platform/SafeFile.h"

#include <QString>

namespace kestrix {

class HostsHelper;

// The hosts file as Kestrix reads and writes it: a line holds an entry
// exactly when the system's own reader (the C library's "files" look-up)
// reads one from it, with the same address and names. Only LF ends a line.
// "#" ends what is read of a line, wherever it stands. Blanks in front of a
// line are passed over, and blanks separate the fields; a blank is a space,
// tab, CR, vertical tab or form feed. The first field is the address, taken
// only as inet_pton takes an IPv4 or IPv6 address; the second is the entry's
// name and any further ones are its aliases. A line without a valid address
// or a name holds no entry, and neither does a line that holds a NUL byte or
// is longer than kMaxHostsLineBytes (the helper that writes the system's file
// refuses such a line). Every line that holds no entry is kept byte for byte:
// a save writes it back as it was, and nothing lists, looks up or rewrites it.
namespace HostsFile {

// What separates the fields of a line.
inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// What ends a field: a blank, or the "#" that begins a comment.
inline bool endsField(char c)
{
    return c == '#' || isBlank(c);
}

// Where the entry of a line lies in it. The text the window shows for the
// entry runs from its name to the last field or comment of the line; the
// name is the first `hostLength` bytes of it.
struct Fields
{
    qsizetype addressStart = 0;
    qsizetype addressLength = 0;
    qsizetype nameStart = 0;
    qsizetype nameLength = 0;
    qsizetype hostLength = 0;
};

// False for a line that holds no entry.
bool readEntry(QByteArrayView line, Fields *fields);

// The family of `address` as inet_pton takes it, AF_INET or AF_INET6, with
// its bytes (4 or 16) in `bytes`; 0 when it is no address.
int parseAddress(QByteArrayView address, unsigned char (&bytes)[16]);
inline bool isAddress(QByteArrayView address)
{
    unsigned char bytes[16];
    return parseAddress(address, bytes) != 0;
}

// The names of an entry's text (Fields::nameStart, nameLength): its name,
// then its aliases, up to the first "#".
template <typename Each> void forEachName(QByteArrayView text, const Each &each)
{
    const qsizetype comment = text.indexOf('#');
    if (comment >= 0)
        text = text.first(comment);
    for (qsizetype at = 0; at < text.size();) {
        while (at < text.size() && isBlank(text[at]))
            ++at;
        qsizetype end = at;
        while (end < text.size() && !isBlank(text[end]))
            ++end;
        if (end > at)
            each(text.sliced(at, end - at));
        at = end;
    }
}

// Splits hosts file text into entries in file order, pointing into `text`.
HostTable::Content parse(QByteArray text);

struct LoadResult
{
    bool found = false; // false: the directory holds no hosts file
    QString path;
    FileResult read; // why an existing file could not be read
    HostTable::Content content;
};

// Reads `dir`'s hosts file (its name matched without regard to case).
LoadResult load(const QString &dir);

struct SaveResult
{
    QString file; // the file that could not be read or written, on failure
    FileResult result;
    HostsEdit::Edit edit; // what was written, or is to be written
    explicit operator bool() const { return bool(result); }
};

// Reads `dir`'s hosts file as it is now and makes the text a save of the
// table writes over it. A missing file counts as an empty one. The file as
// read goes to `onDisk` when one is given.
SaveResult prepare(const QString &dir, const HostTable &table, QByteArray *onDisk = nullptr);

// Copies the hosts file to hosts.bak (replacing an older backup), then
// replaces it with `text`. A missing hosts file just has no backup. When the
// backup fails nothing is written, so the old file stays as it was.
SaveResult write(const QString &dir, const QByteArray &text, FileSystemCalls *calls = nullptr);

// Saves the table: prepare, then write; once written, the table stands for
// the new file. Nothing is written when the file cannot be read.
SaveResult save(const QString &dir, HostTable &table, FileSystemCalls *calls = nullptr);

// The same for a user who may not write `dir`: the text goes to `helper`
// (HostsHelper::isNeededFor), whose failure is the result's, with the
// hosts file's path; a dismissed password dialog fails with ECANCELED.
SaveResult save(const QString &dir, HostTable &table, const HostsHelper &helper);

} // namespace HostsFile

} // namespace kestrix
