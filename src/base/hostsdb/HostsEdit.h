#pragma once

#include "base/hostsdb/HostTable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

namespace kestrix {

// How a save changes the hosts file: the file is shared with the system,
// other tools and the user's editor, so a save changes only the lines the
// table changed and keeps everything else where it was, also what another
// program wrote since the file was loaded.
namespace HostsEdit {

// The comment that opens Kestrix's own block: the servers added in a run go
// at the end of the lines that follow it, up to the next comment, empty line
// or the end of the file.
inline constexpr char kBlockMarker[] = "# Added by Kestrix";

// The lines of a text, without their line ends.
std::vector<QByteArrayView> splitLines(QByteArrayView text);

// For each line of `base`, the index of the same line in `theirs`, or -1
// where `theirs` no longer has it; the indices found increase. Lines that
// occur once on each side anchor the match, as a patience diff does, so a
// file of a million lines with a few changes is matched in linear time.
std::vector<qsizetype> matchLines(const std::vector<QByteArrayView> &base,
                                  const std::vector<QByteArrayView> &theirs);

struct Edit
{
    QByteArray text; // the new hosts file
    // The file on disk was no longer the one the table was loaded from: the
    // run's changes were merged into it, and the table must follow it.
    bool merged = false;
    qsizetype othersAdded = 0;   // entries that another program's change brought
    qsizetype othersRemoved = 0; // entries of the table that another program removed
    // When not merged: the table's rows, in order, as they lie in `text`.
    std::vector<HostTable::Entry> entries;
};

// The file to write for `table`, given what the file holds now: its lines as
// they are, without the lines of deleted entries, with the changed addresses
// of verified entries in their place as "address name", and the entries
// added in this run at the end of Kestrix's block, in the table's order.
// Where `onDisk` is not the text the table was loaded from, the run's changes
// are applied onto it line by line: what the other program added or removed
// stays so, and where both changed the same entry, the run's change wins.
Edit edit(const HostTable &table, QByteArrayView onDisk);

// After the edit's text was written: the table stands for it.
void adopt(HostTable &table, const Edit &edit);

} // namespace HostsEdit

} // namespace kestrix
