#pragma once

#include "hostsdb/HostTable.h"
#include "platform/SafeFile.h"

#include <QString>

namespace kestrix {

// The hosts file as Kestrix reads and writes it. Blanks and tabs both
// separate fields. A line that is empty or begins with "#", a blank or a tab
// is skipped, and so is a line that holds a NUL byte or is longer than
// kMaxHostsLineBytes (its line break not counted); otherwise the address is
// everything before the first blank and the name everything after it, with
// the blanks at its front removed. Other bytes are kept as they are, even
// where they are not UTF-8.
namespace HostsFile {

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
    QString file; // the file that could not be written, on failure
    FileResult result;
    explicit operator bool() const { return bool(result); }
};

// Copies the hosts file to hosts.bak (replacing an older backup), then
// rewrites it from the table. A missing hosts file just has no backup. When
// the backup fails nothing is written, so the old file stays as it was.
SaveResult save(const QString &dir, const HostTable &table, FileSystemCalls *calls = nullptr);

} // namespace HostsFile

} // namespace kestrix
