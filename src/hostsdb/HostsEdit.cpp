#include "hostsdb/HostsEdit.h"

#include "hostsdb/HostsFile.h"
#include "platform/TextLines.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace kestrix::HostsEdit {

namespace {

std::string_view view(QByteArrayView bytes)
{
    return {bytes.data(), size_t(bytes.size())};
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A line that ends Kestrix's block: a comment or a line of nothing but blanks.
bool endsBlock(QByteArrayView line)
{
    qsizetype at = 0;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    return at == line.size() || line[at] == '#';
}

bool isMarker(QByteArrayView line)
{
    while (!line.isEmpty() && isBlank(line.back()))
        line.chop(1);
    return line == QByteArrayView(kBlockMarker);
}

// Beyond this many cells, a stretch without a line unique on both sides is
// taken as replaced whole rather than matched cell by cell.
constexpr qsizetype kMaxMatchCells = qsizetype(1) << 22;

struct Range
{
    qsizetype b0, b1; // base lines [b0, b1)
    qsizetype t0, t1; // their lines [t0, t1)
};

// The lines that occur exactly once in each side of the range, as (base,
// theirs) pairs in base order, thinned to the longest run whose theirs
// indices increase (patience sorting).
std::vector<std::pair<qsizetype, qsizetype>> uniqueAnchors(const std::vector<QByteArrayView> &base,
                                                           const std::vector<QByteArrayView> &theirs,
                                                           const Range &r)
{
    struct Seen
    {
        qsizetype inBase = 0, inTheirs = 0;
        qsizetype b = -1, t = -1;
    };
    std::unordered_map<std::string_view, Seen> seen;
    seen.reserve(size_t(r.b1 - r.b0));
    for (qsizetype b = r.b0; b < r.b1; ++b) {
        Seen &s = seen[view(base[size_t(b)])];
        ++s.inBase;
        s.b = b;
    }
    for (qsizetype t = r.t0; t < r.t1; ++t) {
        const auto found = seen.find(view(theirs[size_t(t)]));
        if (found != seen.end()) {
            ++found->second.inTheirs;
            found->second.t = t;
        }
    }
    std::vector<std::pair<qsizetype, qsizetype>> pairs;
    for (qsizetype b = r.b0; b < r.b1; ++b) {
        const Seen &s = seen[view(base[size_t(b)])];
        if (s.inBase == 1 && s.inTheirs == 1)
            pairs.emplace_back(b, s.t);
    }
    if (pairs.empty())
        return pairs;

    // tails[k]: the pair ending the best increasing run of length k + 1.
    std::vector<size_t> tails;
    std::vector<qsizetype> before(pairs.size(), -1);
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), pairs[i].second,
                                         [&](size_t k, qsizetype t) { return pairs[k].second < t; });
        if (at != tails.begin())
            before[i] = qsizetype(*(at - 1));
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<std::pair<qsizetype, qsizetype>> run;
    for (qsizetype i = qsizetype(tails.back()); i >= 0; i = before[size_t(i)])
        run.push_back(pairs[size_t(i)]);
    std::reverse(run.begin(), run.end());
    return run;
}

// The longest common run of lines of a small range, cell by cell.
void matchSmall(const std::vector<QByteArrayView> &base, const std::vector<QByteArrayView> &theirs,
                const Range &r, std::vector<qsizetype> &map)
{
    const qsizetype n = r.b1 - r.b0;
    const qsizetype m = r.t1 - r.t0;
    // common[i][j]: the longest common run of base lines from b0 + i and
    // theirs lines from t0 + j.
    std::vector<std::uint32_t> common(size_t((n + 1) * (m + 1)), 0);
    const auto at = [&](qsizetype i, qsizetype j) -> std::uint32_t & {
        return common[size_t(i * (m + 1) + j)];
    };
    for (qsizetype i = n - 1; i >= 0; --i) {
        for (qsizetype j = m - 1; j >= 0; --j) {
            at(i, j) = base[size_t(r.b0 + i)] == theirs[size_t(r.t0 + j)]
                           ? at(i + 1, j + 1) + 1
                           : std::max(at(i + 1, j), at(i, j + 1));
        }
    }
    for (qsizetype i = 0, j = 0; i < n && j < m;) {
        if (base[size_t(r.b0 + i)] == theirs[size_t(r.t0 + j)]) {
            map[size_t(r.b0 + i)] = r.t0 + j;
            ++i;
            ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
}

QByteArray entryLine(QByteArrayView address, QByteArrayView name)
{
    // An entry without an address is written bare: a leading blank would
    // make it a different line.
    if (address.isEmpty())
        return name.toByteArray();
    QByteArray line;
    line.reserve(address.size() + 1 + name.size());
    line.append(address).append(' ').append(name);
    return line;
}

// A row written in the "address name" form at `start` of line `line`.
HostTable::Entry freshEntry(const HostTable::Entry &old, std::uint32_t start, std::uint32_t line)
{
    HostTable::Entry e = old;
    e.addressOffset = start;
    e.nameOffset = start + (old.addressLength ? old.addressLength + 1 : 0);
    e.line = line;
    return e;
}

} // namespace

std::vector<QByteArrayView> splitLines(QByteArrayView text)
{
    std::vector<QByteArrayView> lines;
    LineReader reader(text);
    QByteArrayView line;
    while (reader.next(line))
        lines.push_back(line);
    return lines;
}

std::vector<qsizetype> matchLines(const std::vector<QByteArrayView> &base,
                                  const std::vector<QByteArrayView> &theirs)
{
    std::vector<qsizetype> map(base.size(), -1);
    std::vector<Range> todo{{0, qsizetype(base.size()), 0, qsizetype(theirs.size())}};
    while (!todo.empty()) {
        Range r = todo.back();
        todo.pop_back();
        while (r.b0 < r.b1 && r.t0 < r.t1 && base[size_t(r.b0)] == theirs[size_t(r.t0)])
            map[size_t(r.b0++)] = r.t0++;
        while (r.b0 < r.b1 && r.t0 < r.t1 && base[size_t(r.b1 - 1)] == theirs[size_t(r.t1 - 1)])
            map[size_t(--r.b1)] = --r.t1;
        if (r.b0 == r.b1 || r.t0 == r.t1)
            continue;
        const auto anchors = uniqueAnchors(base, theirs, r);
        if (anchors.empty()) {
            if ((r.b1 - r.b0) * (r.t1 - r.t0) <= kMaxMatchCells)
                matchSmall(base, theirs, r, map);
            continue;
        }
        qsizetype b = r.b0, t = r.t0;
        for (const auto &[anchorB, anchorT] : anchors) {
            map[size_t(anchorB)] = anchorT;
            todo.push_back({b, anchorB, t, anchorT});
            b = anchorB + 1;
            t = anchorT + 1;
        }
        todo.push_back({b, r.b1, t, r.t1});
    }
    return map;
}

Edit edit(const HostTable &table, QByteArrayView onDisk)
{
    Edit out;
    const QByteArrayView base = table.fileText();
    const std::vector<QByteArrayView> baseLines = splitLines(base);
    out.merged = onDisk != base;
    const std::vector<QByteArrayView> theirLines =
        out.merged ? splitLines(onDisk) : std::vector<QByteArrayView>{};
    const std::vector<QByteArrayView> &theirs = out.merged ? theirLines : baseLines;
    const std::vector<qsizetype> map = out.merged ? matchLines(baseLines, theirs) : std::vector<qsizetype>{};

    // Which row still holds each line the table was loaded from; the rows
    // added in this run, in the table's order.
    std::vector<qsizetype> rowOf(baseLines.size(), -1);
    std::vector<qsizetype> added;
    for (qsizetype row = 0; row < table.count(); ++row) {
        const std::uint32_t line = table.entry(row).line;
        if (line == HostTable::kNewLine)
            added.push_back(row);
        else
            rowOf[line] = row;
    }

    // Where another program changed an entry line that this run changed too,
    // its new line is found by the entry's name among the lines it wrote in
    // that place; a line it removed has none.
    std::vector<bool> theirsMatched;
    std::vector<qsizetype> matchedBefore, matchedAfter;
    std::unordered_multimap<std::string_view, qsizetype> theirNew;
    if (out.merged) {
        theirsMatched.assign(theirs.size(), false);
        matchedBefore.assign(baseLines.size(), -1);
        matchedAfter.assign(baseLines.size(), qsizetype(theirs.size()));
        qsizetype last = -1;
        for (size_t b = 0; b < baseLines.size(); ++b) {
            if (map[b] >= 0) {
                theirsMatched[size_t(map[b])] = true;
                last = map[b];
            }
            matchedBefore[b] = last;
        }
        last = qsizetype(theirs.size());
        for (size_t b = baseLines.size(); b-- > 0;) {
            if (map[b] >= 0)
                last = map[b];
            matchedAfter[b] = last;
        }
        for (size_t t = 0; t < theirs.size(); ++t) {
            HostsFile::Fields f;
            if (!theirsMatched[t] && HostsFile::readEntry(theirs[t], &f))
                theirNew.emplace(view(theirs[t].sliced(f.nameStart, f.nameLength)), qsizetype(t));
        }
    }
    const auto theirLineOf = [&](size_t b, const HostsFile::Fields &f) -> qsizetype {
        if (!out.merged)
            return qsizetype(b);
        if (map[b] >= 0)
            return map[b];
        const auto [first, last] = theirNew.equal_range(view(baseLines[b].sliced(f.nameStart, f.nameLength)));
        for (auto it = first; it != last; ++it) {
            if (it->second > matchedBefore[b] && it->second < matchedAfter[b]) {
                const qsizetype t = it->second;
                theirNew.erase(it);
                return t;
            }
        }
        return -1;
    };

    // What becomes of each line of the file on disk: kept, dropped, or
    // rewritten from a row.
    constexpr qsizetype kKeep = -1, kDrop = -2;
    std::vector<qsizetype> fate(theirs.size(), kKeep);
    for (size_t b = 0; b < baseLines.size(); ++b) {
        HostsFile::Fields f;
        if (!HostsFile::readEntry(baseLines[b], &f))
            continue;
        const qsizetype row = rowOf[b];
        const bool rewritten = row >= 0 && table.addressChanged(row);
        if (row >= 0 && !rewritten) {
            if (out.merged && map[b] < 0)
                ++out.othersRemoved;
            continue;
        }
        const qsizetype t = theirLineOf(b, f);
        if (t >= 0)
            fate[size_t(t)] = rewritten ? row : kDrop;
        else if (rewritten)
            ++out.othersRemoved;
    }
    // Their new entry lines that no change of this run took over.
    out.othersAdded = qsizetype(theirNew.size());

    // Kestrix's block: added rows go after its last line, or into a new
    // block at the end of the file.
    qsizetype blockEnd = -1;
    for (size_t t = 0; t < theirs.size(); ++t) {
        if (isMarker(theirs[t])) {
            blockEnd = qsizetype(t);
            while (size_t(blockEnd + 1) < theirs.size() && !endsBlock(theirs[size_t(blockEnd + 1)]))
                ++blockEnd;
            break;
        }
    }

    QByteArray &text = out.text;
    text.reserve(onDisk.size() + qsizetype(added.size()) * 48 + qsizetype(sizeof kBlockMarker) + 1);
    std::vector<std::uint32_t> startOf(out.merged ? 0 : theirs.size());
    std::vector<std::uint32_t> lineOf(out.merged ? 0 : theirs.size());
    std::vector<std::uint32_t> addedStart, addedLine;
    std::uint32_t lines = 0;
    const auto writeAdded = [&] {
        for (qsizetype row : added) {
            addedStart.push_back(std::uint32_t(text.size()));
            addedLine.push_back(lines++);
            appendLine(text, entryLine(table.addressBytes(row), table.nameBytes(row)));
        }
    };
    for (size_t t = 0; t < theirs.size(); ++t) {
        const qsizetype fated = fate[t];
        if (fated != kDrop) {
            if (!out.merged) {
                startOf[t] = std::uint32_t(text.size());
                lineOf[t] = lines;
            }
            ++lines;
            if (fated == kKeep)
                appendLine(text, theirs[t]);
            else
                appendLine(text, entryLine(table.addressBytes(fated), table.nameBytes(fated)));
        }
        if (qsizetype(t) == blockEnd)
            writeAdded();
    }
    if (blockEnd < 0 && !added.empty()) {
        appendLine(text, kBlockMarker);
        ++lines;
        writeAdded();
    }

    if (out.merged)
        return out;
    out.entries.reserve(size_t(table.count()));
    size_t next = 0;
    for (qsizetype row = 0; row < table.count(); ++row) {
        const HostTable::Entry &e = table.entry(row);
        if (e.line == HostTable::kNewLine) {
            out.entries.push_back(freshEntry(e, addedStart[next], addedLine[next]));
            ++next;
        } else if (fate[e.line] == row) {
            out.entries.push_back(freshEntry(e, startOf[e.line], lineOf[e.line]));
        } else {
            // The line is as it was, maybe further up or down.
            const auto oldStart = std::uint32_t(baseLines[e.line].data() - base.data());
            HostTable::Entry moved = e;
            moved.addressOffset = e.addressOffset - oldStart + startOf[e.line];
            moved.nameOffset = e.nameOffset - oldStart + startOf[e.line];
            moved.line = lineOf[e.line];
            out.entries.push_back(moved);
        }
    }
    return out;
}

void adopt(HostTable &table, const Edit &edit)
{
    if (edit.merged)
        table.reset(HostsFile::parse(edit.text));
    else
        table.adoptText(edit.text, edit.entries);
}

} // namespace kestrix::HostsEdit
