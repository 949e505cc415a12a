#include "base/hostsdb/HostsEdit.h"

#include "base/hostsdb/HostsFile.h"
#include "base/platform/TextLines.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace kestrix::HostsEdit {

namespace {

using HostsFile::isBlank;

std::string_view view(QByteArrayView bytes)
{
    return {bytes.data(), size_t(bytes.size())};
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
    if (!line.startsWith('#'))
        return false;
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

} // namespace

std::vector<QByteArrayView> splitLines(QByteArrayView text)
{
    std::vector<QByteArrayView> lines;
    LfLineReader reader(text);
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

namespace {

// The new file is measured first and then filled with plain copies, both by
// the same walk through its lines: appending line by line would check the
// buffer's room and sharing twice per line.
class Measure
{
public:
    void line(QByteArrayView text) { m_size += text.size() + 1; }
    void entry(QByteArrayView address, QByteArrayView name)
    {
        m_size += (address.isEmpty() ? 0 : address.size() + 1) + name.size() + 1;
    }
    void readdressed(QByteArrayView line, const HostsFile::Fields &f, QByteArrayView address)
    {
        m_size += line.size() - f.addressLength + address.size() + 1;
    }
    qsizetype size() const { return m_size; }

private:
    qsizetype m_size = 0;
};

class Fill
{
public:
    explicit Fill(QByteArray &text) : m_begin(text.data()), m_to(text.data()) {}

    void line(QByteArrayView text)
    {
        copy(text);
        *m_to++ = '\n';
    }
    void entry(QByteArrayView address, QByteArrayView name)
    {
        // An entry without an address is written bare: a leading blank would
        // make it another line.
        if (!address.isEmpty()) {
            copy(address);
            *m_to++ = ' ';
        }
        line(name);
    }
    // `line` with another address in place of its own: its blanks, names
    // and comment stay as they were.
    void readdressed(QByteArrayView line, const HostsFile::Fields &f, QByteArrayView address)
    {
        copy(line.first(f.addressStart));
        copy(address);
        this->line(line.sliced(f.addressStart + f.addressLength));
    }
    // Where the next line starts.
    std::uint32_t offset() const { return std::uint32_t(m_to - m_begin); }

private:
    void copy(QByteArrayView text)
    {
        if (!text.isEmpty())
            std::memcpy(m_to, text.data(), size_t(text.size()));
        m_to += text.size();
    }

    char *m_begin;
    char *m_to;
};

// Where the lines of the loaded file went in the new one. Lines move in
// runs (everything between two changes moves alike), so a run is noted by
// where it begins and how far it moved, and a row finds its run among a few.
class Moves
{
public:
    void note(std::uint32_t line, std::uint32_t from, std::uint32_t to)
    {
        const Run run{line, std::int64_t(to) - from};
        if (m_runs.empty() || m_runs.back().bytes != run.bytes)
            m_runs.push_back(run);
    }
    // A line left as it was: the entry it holds moves with its run.
    void move(HostTable::Entry &e, std::uint32_t line) const
    {
        const auto run = std::upper_bound(m_runs.begin(), m_runs.end(), line,
                                          [](std::uint32_t l, const Run &r) { return l < r.line; }) -
                         1;
        e.addressOffset = std::uint32_t(e.addressOffset + run->bytes);
        e.nameOffset = std::uint32_t(e.nameOffset + run->bytes);
    }

private:
    struct Run
    {
        std::uint32_t line; // the first line of the loaded file in the run
        std::int64_t bytes;
    };
    std::vector<Run> m_runs;
};

// A row whose line was written afresh at `offset` of `text`.
void placeEntry(HostTable::Entry &e, QByteArrayView text, std::uint32_t offset)
{
    const QByteArrayView rest = text.sliced(offset);
    const qsizetype lf = rest.indexOf('\n');
    HostsFile::Fields f;
    if (!HostsFile::readEntry(rest.first(lf < 0 ? rest.size() : lf), &f)) {
        // Written as "address name" (or the name alone) by Fill::entry.
        f.addressStart = 0;
        f.nameStart = e.addressLength ? e.addressLength + 1 : 0;
    }
    e.addressOffset = offset + std::uint32_t(f.addressStart);
    e.nameOffset = offset + std::uint32_t(f.nameStart);
}

} // namespace

Edit edit(const HostTable &table, QByteArrayView onDisk)
{
    Edit out;
    const QByteArrayView base = table.fileText();
    const std::vector<QByteArrayView> baseLines = splitLines(base);
    out.merged = onDisk != base;
    const std::vector<QByteArrayView> theirLines =
        out.merged ? splitLines(onDisk) : std::vector<QByteArrayView>{};
    const std::vector<QByteArrayView> &theirs = out.merged ? theirLines : baseLines;
    // A program that changed only the line ends changed no line: lines are
    // matched without the CR of a CR LF, and written with what theirs have.
    const auto withoutCr = [](std::vector<QByteArrayView> lines) {
        for (QByteArrayView &line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
        }
        return lines;
    };
    const std::vector<qsizetype> map =
        out.merged ? matchLines(withoutCr(baseLines), withoutCr(theirs)) : std::vector<qsizetype>{};

    // What the run did to the lines it loaded: which still hold a row, which
    // of those have a new address (and their rows), and the rows added in
    // this run, in the table's order. One byte a line keeps the marks close
    // together, however the sorted rows jump through the file.
    enum : std::uint8_t { kGone, kKept, kReaddressed };
    std::vector<std::uint8_t> held(baseLines.size(), kGone);
    std::vector<std::pair<std::uint32_t, qsizetype>> readdressed;
    std::vector<qsizetype> added;
    std::vector<std::uint32_t> rowLines(size_t(table.count()));
    for (qsizetype row = 0; row < table.count(); ++row) {
        const std::uint32_t line = table.line(row);
        rowLines[size_t(row)] = line;
        if (line == HostTable::kNewLine) {
            added.push_back(row);
        } else if (table.addressChanged(row)) {
            held[line] = kReaddressed;
            readdressed.emplace_back(line, row);
        } else {
            held[line] = kKept;
        }
    }

    // Where another program changed an entry line that this run changed too,
    // its new line is found by the entry's name among the lines it wrote in
    // that place; a line it removed has none.
    std::vector<qsizetype> matchedBefore, matchedAfter;
    std::unordered_multimap<std::string_view, qsizetype> theirNew;
    if (out.merged) {
        std::vector<bool> theirsMatched(theirs.size(), false);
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
    // The line on disk of base line `b`, whose entry's name is `name`.
    const auto theirLineOf = [&](size_t b, QByteArrayView name) -> qsizetype {
        if (!out.merged)
            return qsizetype(b);
        if (map[b] >= 0)
            return map[b];
        const auto [first, last] = theirNew.equal_range(view(name));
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
        if (held[b] == kKept) {
            if (out.merged && map[b] < 0)
                ++out.othersRemoved;
        } else if (held[b] == kGone && HostsFile::readEntry(baseLines[b], &f)) {
            // A deleted entry; other lines that hold none (comments, empty
            // lines, lines no resolver reads) are never touched.
            const qsizetype t = theirLineOf(b, baseLines[b].sliced(f.nameStart, f.nameLength));
            if (t >= 0)
                fate[size_t(t)] = kDrop;
        }
    }
    for (const auto &[line, row] : readdressed) {
        const qsizetype t = theirLineOf(line, table.nameBytes(row));
        if (t >= 0)
            fate[size_t(t)] = row;
        else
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

    // Where the rows land, for a table that goes on with the new file.
    Moves moves;
    std::vector<std::array<std::uint32_t, 2>> rewrittenAt; // old line, offset
    std::vector<std::uint32_t> addedAt;                    // offset
    const auto walk = [&](auto &sink) {
        constexpr bool filling = std::is_same_v<std::decay_t<decltype(sink)>, Fill>;
        const auto writeAdded = [&] {
            for (qsizetype row : added) {
                if constexpr (filling)
                    addedAt.push_back(sink.offset());
                sink.entry(table.addressBytes(row), table.nameBytes(row));
            }
        };
        for (size_t t = 0; t < theirs.size(); ++t) {
            const qsizetype fated = fate[t];
            if (fated == kKeep) {
                if constexpr (filling) {
                    if (!out.merged)
                        moves.note(std::uint32_t(t), std::uint32_t(theirs[t].data() - base.data()),
                                   sink.offset());
                }
                sink.line(theirs[t]);
            } else if (fated >= 0) {
                if constexpr (filling)
                    rewrittenAt.push_back({std::uint32_t(t), sink.offset()});
                HostsFile::Fields f;
                if (HostsFile::readEntry(theirs[t], &f))
                    sink.readdressed(theirs[t], f, table.addressBytes(fated));
                else
                    sink.entry(table.addressBytes(fated), table.nameBytes(fated));
            }
            if (qsizetype(t) == blockEnd)
                writeAdded();
        }
        if (blockEnd < 0 && !added.empty()) {
            sink.line(kBlockMarker);
            writeAdded();
        }
    };
    Measure measure;
    walk(measure);
    out.text = QByteArray(measure.size(), Qt::Uninitialized);
    Fill fill(out.text);
    walk(fill);

    if (out.merged)
        return out;
    out.entries.reserve(size_t(table.count()));
    size_t next = 0;
    for (qsizetype row = 0; row < table.count(); ++row) {
        HostTable::Entry e = table.entry(row);
        const std::uint32_t line = rowLines[size_t(row)];
        if (line == HostTable::kNewLine) {
            placeEntry(e, out.text, addedAt[next]);
            ++next;
        } else if (table.addressChanged(row)) {
            const auto at = std::lower_bound(rewrittenAt.begin(), rewrittenAt.end(), line,
                                             [](const auto &r, std::uint32_t l) { return r[0] < l; });
            placeEntry(e, out.text, (*at)[1]);
        } else {
            moves.move(e, line);
        }
        out.entries.push_back(e);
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
