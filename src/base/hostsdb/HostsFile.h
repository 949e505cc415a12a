#pragma once

#include "base/hostsdb/HostTable.h"
#include "base/hostsdb/HostsEdit.h"
#include "base/platform/SafeFile.h"

#include <QString>

namespace kestrix {

class HostsHelper;

// The hosts file as Kestrix reads and writes it. Blanks and tabs both
// separate fields, and blanks and tabs in front of a line are passed over, as
// the system's own reader does. A line that is then empty or begins with "#"
// is skipped, and so is a line that holds a NUL byte or is longer than
// kMaxHostsLineBytes (its line break not counted); otherwise the address is
// everything before the first blank and the name everything after it, with
// the blanks at its front removed. Other bytes are kept as they are, even
// where they are not UTF-8. Skipped lines are never lost: a save writes them
// back as they were.
namespace HostsFile {

// What separates the fields of a line.
inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Where the entry of a line lies in it.
struct Fields
{
    qsizetype addressStart = 0;
    qsizetype addressLength = 0;
    qsizetype nameStart = 0;
    qsizetype nameLength = 0;
};

// False for a line the reader skips.
bool readEntry(QByteArrayView line, Fields *fields);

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
