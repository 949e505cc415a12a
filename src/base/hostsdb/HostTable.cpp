#include "base/hostsdb/HostTable.h"

#include "base/hostsdb/HostsFile.h"
#include "base/platform/HugePages.h"
#include "base/platform/TextLines.h"

#include <QtEndian>
#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <numeric>
#include <system_error>
#include <thread>
#include <type_traits>

namespace kestrix {

namespace {

inline unsigned char foldCase(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

bool startsWithFolded(QByteArrayView text, QByteArrayView prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (foldCase(uchar(text[i])) != foldCase(uchar(prefix[i])))
            return false;
    }
    return true;
}

// Names are sorted on keys of 16 bytes at a time, folded and packed
// big-endian into two integers, so that comparisons stay in the key array
// instead of reaching into the text for every name. Names that agree in those
// bytes are given their next 16 bytes and sorted among themselves again; each
// name is read once per round, however often it is compared. A key carries
// its entry whole: a later round reaches the name straight from it, and the
// sorted entries are read off the keys in order rather than fetched one by
// one from all over the table.
// Bytes past a name's end pack as zero, so two names that agree on every
// packed byte differ at most by trailing NULs: the shorter comes first, and
// equal names keep their file order (that of their offsets), as a stable
// sort leaves them.
struct SortKey
{
    std::uint64_t head;
    std::uint64_t next;
    // The entry's fields, not an Entry: the key array is to be written in
    // full, and an Entry's initialisers would first write it all once more
    // before the kernel can be asked for huge pages for it.
    std::uint32_t nameOffset;
    std::uint32_t nameLength;
    std::uint32_t addressOffset;
    std::uint32_t addressLength;
};
static_assert(std::is_trivially_default_constructible_v<SortKey>);

constexpr qsizetype kKeyBytes = 16;

// Folds the ASCII capitals among eight bytes at once: a byte gets 0x20 added
// where its low seven bits lie in 'A'..'Z' and its top bit is clear. No sum
// carries into the next byte.
std::uint64_t foldCase8(std::uint64_t bytes)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    const std::uint64_t low = bytes & (kOnes * 0x7f);
    const std::uint64_t fromA = low + kOnes * (0x80 - 'A');
    const std::uint64_t pastZ = low + kOnes * (0x80 - 'Z' - 1);
    const std::uint64_t capitals = fromA & ~pastZ & ~bytes & (kOnes * 0x80);
    return bytes | (capitals >> 2);
}

// The last bytes of the text, fewer than eight, as packFolded takes them.
std::uint64_t packTail(const char *bytes, const char *textEnd)
{
    unsigned char tail[8] = {};
    std::memcpy(tail, bytes, size_t(textEnd - bytes));
    return qFromBigEndian<std::uint64_t>(tail);
}

// The first eight bytes at `bytes` of the `size` left of a name, folded.
// Eight bytes are read at once while the text lasts that long.
inline std::uint64_t packFolded(const char *bytes, qsizetype size, const char *textEnd)
{
    const std::uint64_t packed =
        textEnd - bytes >= 8 ? qFromBigEndian<std::uint64_t>(bytes) : packTail(bytes, textEnd);
    const std::uint64_t kept = size < 8 ? ~std::uint64_t(0) << (8 * (8 - size)) : ~std::uint64_t(0);
    return foldCase8(packed & kept);
}

void setKey(SortKey &key, const char *text, const char *textEnd, qsizetype depth)
{
    const qsizetype left = qsizetype(key.nameLength) - depth;
    const char *const at = text + key.nameOffset + depth;
    key.head = left > 0 ? packFolded(at, left, textEnd) : 0;
    key.next = left > 8 ? packFolded(at + 8, left - 8, textEnd) : 0;
}

struct KeyBefore
{
    bool operator()(const SortKey &a, const SortKey &b) const
    {
        if (a.head != b.head)
            return a.head < b.head;
        if (a.next != b.next)
            return a.next < b.next;
        if (a.nameLength != b.nameLength)
            return a.nameLength < b.nameLength;
        return a.nameOffset < b.nameOffset;
    }
};

bool samePrefix(const SortKey &a, const SortKey &b)
{
    return a.head == b.head && a.next == b.next;
}

// The byte of a key's packed prefix at `at` (0 to kKeyBytes - 1).
unsigned keyByte(const SortKey &key, qsizetype at)
{
    const std::uint64_t half = at < 8 ? key.head : key.next;
    return unsigned(half >> (56 - 8 * (at % 8))) & 0xff;
}

// Below this many keys, comparing them does better than another pass over
// their bytes.
constexpr qsizetype kRadixFrom = 128;

// Sorts keys that agree on their first `at` packed bytes, as KeyBefore
// orders them: a byte at a time into buckets while many keys are left (an
// in-place radix sort, most significant byte first), by comparison after.
// A pass reads its keys once, where a comparison sort of a million would go
// through the whole array some twenty times; and after the first pass or
// two, the buckets fit in the cache.
void sortPrefixes(SortKey *first, SortKey *last, qsizetype at)
{
    for (;; ++at) {
        const auto n = std::uint32_t(last - first);
        if (n < kRadixFrom || at == kKeyBytes) {
            std::sort(first, last, KeyBefore());
            return;
        }
        std::array<std::uint32_t, 256> counts{};
        for (const SortKey *key = first; key != last; ++key)
            ++counts[keyByte(*key, at)];
        if (counts[keyByte(*first, at)] == n)
            continue; // all in one bucket: on to the next byte
        // Names use few of the byte values: the buckets between the lowest
        // and the highest in use are all that is walked. Bucket b holds
        // keys [edges[b], edges[b + 1]).
        unsigned low = 0, high = 255;
        while (counts[low] == 0)
            ++low;
        while (counts[high] == 0)
            --high;
        std::array<std::uint32_t, 257> edges;
        std::array<std::uint32_t, 256> next;
        edges[low] = 0;
        for (unsigned b = low; b <= high; ++b) {
            next[b] = edges[b];
            edges[b + 1] = edges[b] + counts[b];
        }
        // Each key goes straight to its bucket, and the one found there in
        // turn to its own, until one belongs where the cycle began. Once
        // the other buckets are filled, the last holds what is left.
        for (unsigned b = low; b < high; ++b) {
            while (next[b] < edges[b + 1]) {
                SortKey moving = first[next[b]];
                for (unsigned to = keyByte(moving, at); to != b; to = keyByte(moving, at))
                    std::swap(moving, first[next[to]++]);
                first[next[b]++] = moving;
            }
        }
        for (unsigned b = low; b <= high; ++b) {
            if (counts[b] > 1)
                sortPrefixes(first + edges[b], first + edges[b + 1], at + 1);
        }
        return;
    }
}

// How many keys ahead a later round asks for the name it will read: the
// names lie all over the text, and waiting for each in turn would cost more
// than the rest of the round.
constexpr qsizetype kPrefetchAhead = 8;

// Sorts keys by the names in `text`, keys that agree on their first
// `agreed` packed bytes. The runs still to be told apart by later bytes wait
// on a list rather than the stack: two long names that agree far into
// themselves would otherwise take a call per 16 bytes.
void sortKeys(SortKey *first, SortKey *last, qsizetype agreed, const char *text, const char *textEnd)
{
    struct Range
    {
        SortKey *first;
        SortKey *last;
        qsizetype depth;  // the names agree on this many bytes
        qsizetype agreed; // and their keys on this many more
    };
    std::vector<Range> todo{{first, last, 0, agreed}};
    while (!todo.empty()) {
        const Range range = todo.back();
        todo.pop_back();
        sortPrefixes(range.first, range.last, range.agreed);
        const qsizetype depth = range.depth + kKeyBytes;
        for (SortKey *run = range.first; run != range.last;) {
            SortKey *end = run + 1;
            bool longer = run->nameLength > depth;
            for (; end != range.last && samePrefix(*run, *end); ++end)
                longer = longer || end->nameLength > depth;
            // A run whose names all end within these bytes is already in order.
            if (end - run > 1 && longer) {
                for (SortKey *key = run; key != end; ++key) {
                    if (end - key > kPrefetchAhead)
                        __builtin_prefetch(text + key[kPrefetchAhead].nameOffset + depth);
                    setKey(*key, text, textEnd, depth);
                }
                todo.push_back({run, end, depth, 0});
            }
            run = end;
        }
    }
}

// The length of an entry's own name, the first word of its text: a line's
// fields end at a blank or "#" (see HostsFile::readEntry), and a name given
// with a blank in it is known by its first word.
qsizetype hostLengthOf(QByteArrayView text)
{
    return std::find_if(text.begin(), text.end(), HostsFile::endsField) - text.begin();
}

// Keys are made straight into buckets by the first kBucketBytes bytes of
// their packed prefix: bucket b holds keys [edges[b], edges[b + 1]).
constexpr qsizetype kBucketBytes = 2;
constexpr size_t kBuckets = size_t(1) << (8 * kBucketBytes);

size_t bucketOf(const HostTable::Entry &e, const char *text)
{
    size_t bucket = 0;
    for (qsizetype i = 0; i < kBucketBytes; ++i)
        bucket = (bucket << 8) | (i < qsizetype(e.nameLength) ? foldCase(uchar(text[e.nameOffset + i])) : 0);
    return bucket;
}

void sortBuckets(SortKey *keys, const std::vector<std::uint32_t> &edges, size_t from, size_t to,
                 const char *text, const char *textEnd)
{
    for (size_t b = from; b < to; ++b) {
        if (edges[b + 1] - edges[b] > 1)
            sortKeys(keys + edges[b], keys + edges[b + 1], kBucketBytes, text, textEnd);
    }
}

// Below this many entries a second thread costs more than it saves.
constexpr size_t kParallelSortFrom = 32768;

} // namespace

bool isOverrideAddress(QByteArrayView address)
{
    const auto v4Override = [](const unsigned char *b) {
        return b[0] == 127 || (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0);
    };
    unsigned char bytes[16];
    const int family = HostsFile::parseAddress(address, bytes);
    if (family == AF_INET)
        return v4Override(bytes);
    if (family != AF_INET6)
        return false;
    const auto *v6 = reinterpret_cast<const in6_addr *>(bytes);
    if (IN6_IS_ADDR_UNSPECIFIED(v6) || IN6_IS_ADDR_LOOPBACK(v6))
        return true;
    return IN6_IS_ADDR_V4MAPPED(v6) && v4Override(bytes + 12);
}

int compareNames(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d = int(foldCase(uchar(a[i]))) - int(foldCase(uchar(b[i])));
        if (d != 0)
            return d;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

HostTable::HostTable(QObject *parent) : QAbstractListModel(parent) {}

int HostTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(count());
}

QVariant HostTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return name(index.row());
    case EntryTextRole:
        return entryText(index.row());
    case AddressRole:
        return address(index.row());
    default:
        return {};
    }
}

QByteArrayView HostTable::nameOf(const Entry &e) const
{
    return QByteArrayView(m_text.constData() + e.nameOffset, e.nameLength);
}

const HostTable::Entry &HostTable::entryAt(qsizetype i) const
{
    return m_entries[size_t(i < m_gapAt ? i : i + m_gapSize)];
}

QByteArrayView HostTable::nameBytes(qsizetype i) const
{
    return nameOf(entryAt(i));
}

QByteArrayView HostTable::addressBytes(qsizetype i) const
{
    const Entry &e = entryAt(i);
    return QByteArrayView(m_text.constData() + e.addressOffset, e.addressLength);
}

QString HostTable::name(qsizetype i) const
{
    return fromFileText(nameBytes(i));
}

QByteArrayView HostTable::hostBytes(qsizetype i) const
{
    const QByteArrayView text = nameBytes(i);
    return text.first(hostLengthOf(text));
}

QString HostTable::host(qsizetype i) const
{
    return fromFileText(hostBytes(i));
}

QStringList HostTable::aliases(qsizetype i) const
{
    QStringList out;
    const QByteArrayView text = nameBytes(i);
    HostsFile::forEachName(text.sliced(hostBytes(i).size()),
                           [&](QByteArrayView alias) { out << fromFileText(alias); });
    return out;
}

QString HostTable::address(qsizetype i) const
{
    return fromFileText(addressBytes(i));
}

QString HostTable::entryText(qsizetype i) const
{
    return name(i) + u'/' + address(i);
}

void HostTable::reset(Content content)
{
    beginResetModel();
    m_text = std::move(content.text);
    m_fileSize = std::uint32_t(m_text.size());
    m_entries = std::move(content.entries);
    m_names.clear();
    m_namesIndexed = false;
    m_linesBefore.clear();
    sortEntries();
    m_current = -1;
    endResetModel();
    setModified(false);
}

void HostTable::adoptText(QByteArray text, std::vector<Entry> entries)
{
    Q_ASSERT(entries.size() == size_t(count()));
    m_text = std::move(text);
    m_fileSize = std::uint32_t(m_text.size());
    m_entries = std::move(entries);
    // The names are the same, and so are their aliases; the lines are not.
    m_linesBefore.clear();
}

std::uint32_t HostTable::line(qsizetype i) const
{
    const std::uint32_t offset = entryAt(i).nameOffset;
    if (offset >= m_fileSize)
        return kNewLine;
    if (m_linesBefore.empty())
        indexLines();
    const std::uint32_t block = offset / kLineBlock;
    const char *const text = m_text.constData();
    return m_linesBefore[block] +
           std::uint32_t(std::count(text + size_t(block) * kLineBlock, text + offset, '\n'));
}

void HostTable::indexLines() const
{
    m_linesBefore.resize(m_fileSize / kLineBlock + 1);
    const char *const text = m_text.constData();
    const char *const end = text + m_fileSize;
    std::uint32_t lines = 0;
    size_t block = 0;
    for (const char *at = text;; ++lines) {
        const auto *lf = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
        // The blocks that begin up to this LF have all the lines before it.
        const size_t reached = lf ? size_t(lf - text) / kLineBlock + 1 : m_linesBefore.size();
        for (; block < reached; ++block)
            m_linesBefore[block] = lines;
        if (!lf)
            break;
        at = lf + 1;
    }
}

namespace {

QByteArray folded(QByteArrayView name)
{
    QByteArray out(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i)
        out[i] = char(foldCase(uchar(name[i])));
    return out;
}

// Adds the aliases of an entry's text to `names`, or takes them away.
void countAliases(QHash<QByteArray, qsizetype> &names, QByteArrayView text, int delta)
{
    const qsizetype host = hostLengthOf(text);
    if (host == text.size())
        return;
    HostsFile::forEachName(text.sliced(host), [&](QByteArrayView alias) {
        const QByteArray key = folded(alias);
        const qsizetype now = names.value(key) + delta;
        if (now > 0)
            names.insert(key, now);
        else
            names.remove(key);
    });
}

} // namespace

void HostTable::indexNames(const Entry &e, int delta)
{
    if (m_namesIndexed)
        countAliases(m_names, nameOf(e), delta);
}

const QHash<QByteArray, qsizetype> &HostTable::aliasIndex() const
{
    if (!m_namesIndexed) {
        m_names.clear();
        for (const Entry &e : m_entries)
            countAliases(m_names, nameOf(e), +1);
        m_namesIndexed = true;
    }
    return m_names;
}

void HostTable::sortEntries()
{
    const size_t n = m_entries.size();
    auto keys = std::make_unique_for_overwrite<SortKey[]>(n);
    adviseHugePages(keys.get(), n * sizeof(SortKey));
    const char *const text = m_text.constData();
    const char *const textEnd = text + m_text.size();
    // Each key is written straight into its bucket by the first bytes of
    // its name: the radix sort's first passes, without passes of their own.
    std::vector<std::uint32_t> edges(kBuckets + 1, 0);
    for (const Entry &e : m_entries)
        ++edges[bucketOf(e, text) + 1];
    std::partial_sum(edges.begin(), edges.end(), edges.begin());
    std::vector<std::uint32_t> next(edges.begin(), edges.end() - 1);
    for (const Entry &e : m_entries) {
        SortKey &key = keys[next[bucketOf(e, text)]++];
        key.nameOffset = e.nameOffset;
        key.nameLength = e.nameLength;
        key.addressOffset = e.addressOffset;
        key.addressLength = e.addressLength;
        setKey(key, text, textEnd, 0);
    }
    if (n >= kParallelSortFrom && std::thread::hardware_concurrency() > 1) {
        // The buckets below the edge nearest the middle go to a second thread.
        auto split =
            size_t(std::upper_bound(edges.begin(), edges.end(), std::uint32_t(n / 2)) - edges.begin());
        if (n / 2 - edges[split - 1] < edges[split] - n / 2)
            --split;
        std::thread lower;
        try {
            lower = std::thread([&] { sortBuckets(keys.get(), edges, 0, split, text, textEnd); });
        } catch (const std::system_error &) {
            // No thread to be had: one after the other.
            sortBuckets(keys.get(), edges, 0, split, text, textEnd);
        }
        sortBuckets(keys.get(), edges, split, kBuckets, text, textEnd);
        if (lower.joinable())
            lower.join();
    } else {
        sortBuckets(keys.get(), edges, 0, kBuckets, text, textEnd);
    }
    for (size_t i = 0; i < n; ++i)
        m_entries[i] = {keys[i].nameOffset, keys[i].nameLength, keys[i].addressOffset, keys[i].addressLength};
}

std::uint32_t HostTable::store(QByteArrayView bytes)
{
    const auto offset = std::uint32_t(m_text.size());
    m_text.append(bytes);
    return offset;
}

qsizetype HostTable::upperBound(QByteArrayView name) const
{
    auto it = std::upper_bound(
        m_entries.begin(), m_entries.end(), name,
        [this](QByteArrayView key, const Entry &e) { return compareNames(key, nameOf(e)) < 0; });
    return it - m_entries.begin();
}

qsizetype HostTable::lowerBound(QByteArrayView name) const
{
    auto it = std::lower_bound(
        m_entries.begin(), m_entries.end(), name,
        [this](const Entry &e, QByteArrayView key) { return compareNames(nameOf(e), key) < 0; });
    return it - m_entries.begin();
}

qsizetype HostTable::add(const QString &name, const QString &address)
{
    const QByteArray nameBytes = toFileText(name);
    const QByteArray addressBytes = toFileText(address);
    Entry e;
    e.nameOffset = store(nameBytes);
    e.nameLength = std::uint32_t(nameBytes.size());
    e.addressOffset = store(addressBytes);
    e.addressLength = std::uint32_t(addressBytes.size());

    const qsizetype at = upperBound(nameBytes);
    beginInsertRows({}, int(at), int(at));
    m_entries.insert(m_entries.begin() + at, e);
    endInsertRows();
    indexNames(e, +1);
    setModified(true);
    return at;
}

void HostTable::removeAt(qsizetype i)
{
    indexNames(m_entries[size_t(i)], -1);
    beginRemoveRows({}, int(i), int(i));
    m_entries.erase(m_entries.begin() + i);
    endRemoveRows();
    if (m_current >= count())
        m_current = -1;
    setModified(true);
}

void HostTable::removeEntries(const std::vector<qsizetype> &rows)
{
    if (rows.empty())
        return;
    for (qsizetype row : rows)
        indexNames(m_entries[size_t(row)], -1);
    // Erasing run by run would move the whole tail once per run. Instead the
    // kept entries are closed up behind one another as the runs go by, so
    // each entry moves at most once; the views meanwhile see through the gap.
    const auto close = [this](qsizetype from, qsizetype to, qsizetype at) {
        if (from != at)
            std::copy(m_entries.begin() + from, m_entries.begin() + to, m_entries.begin() + at);
    };
    qsizetype kept = 0; // entries before this are the table's first rows
    qsizetype next = 0; // the first entry not yet passed
    for (size_t k = 0; k < rows.size();) {
        const qsizetype first = rows[k];
        qsizetype last = first;
        while (++k < rows.size() && rows[k] == last + 1)
            ++last;
        close(next, first, kept);
        kept += first - next;
        // The gap moves up to the run, still holding what is removed so far,
        // and then takes the run in.
        m_gapAt = kept;
        beginRemoveRows({}, int(kept), int(kept + last - first));
        next = last + 1;
        m_gapSize = next - kept;
        endRemoveRows();
    }
    const auto total = qsizetype(m_entries.size());
    close(next, total, kept);
    m_entries.resize(size_t(kept + total - next));
    m_gapAt = 0;
    m_gapSize = 0;

    if (m_current >= 0) {
        const auto after = std::lower_bound(rows.begin(), rows.end(), m_current);
        m_current = after != rows.end() && *after == m_current ? -1 : m_current - (after - rows.begin());
    }
    setModified(true);
}

void HostTable::replaceAddress(qsizetype i, const QString &address)
{
    const QByteArray bytes = toFileText(address);
    Entry &e = m_entries[size_t(i)];
    e.addressOffset = store(bytes);
    e.addressLength = std::uint32_t(bytes.size());
    const QModelIndex changed = index(int(i));
    emit dataChanged(changed, changed, {EntryTextRole, AddressRole});
    setModified(true);
}

qsizetype HostTable::findByPrefix(const QString &text)
{
    const QByteArray prefix = toFileText(text);
    // Entries whose text begins with the prefix have names that begin with its
    // part before the first "/", and those names lie together in sorted order.
    const qsizetype slash = prefix.indexOf('/');
    const QByteArrayView namePrefix =
        slash < 0 ? QByteArrayView(prefix) : QByteArrayView(prefix).first(slash);
    m_current = -1;
    for (qsizetype i = lowerBound(namePrefix); i < count() && startsWithFolded(nameBytes(i), namePrefix);
         ++i) {
        if (slash < 0) {
            m_current = i;
            break;
        }
        const QByteArray entry = nameBytes(i).toByteArray() + '/' + addressBytes(i).toByteArray();
        if (startsWithFolded(entry, prefix)) {
            m_current = i;
            break;
        }
    }
    return m_current;
}

std::vector<qsizetype> HostTable::hostRows(QByteArrayView name, bool firstOnly) const
{
    std::vector<qsizetype> rows;
    if (name.isEmpty())
        return rows;
    // An entry's text begins with its name, followed by a blank or "#" when
    // more follows; those sort before any other byte a longer name would
    // have there, except a few that no server name holds.
    for (qsizetype i = lowerBound(name); i < count(); ++i) {
        const QByteArrayView text = nameBytes(i);
        if (!startsWithFolded(text, name))
            break;
        if (hostLengthOf(text) == name.size()) {
            rows.push_back(i);
            if (firstOnly)
                break;
        } else if (uchar(text[name.size()]) > '#') {
            break;
        }
    }
    return rows;
}

qsizetype HostTable::findByName(const QString &name)
{
    const std::vector<qsizetype> rows = hostRows(toFileText(name), true);
    m_current = rows.empty() ? -1 : rows.front();
    return m_current;
}

std::vector<qsizetype> HostTable::rowsNamed(const QString &name) const
{
    const QByteArray wanted = toFileText(name);
    std::vector<qsizetype> rows = hostRows(wanted, false);
    const QHash<QByteArray, qsizetype> &aliases = aliasIndex();
    if (aliases.isEmpty() || !aliases.contains(folded(wanted)))
        return rows;
    // An alias: few entries have any, and a name is asked for rarely.
    for (qsizetype i = 0; i < count(); ++i) {
        const QByteArrayView text = nameBytes(i);
        const qsizetype host = hostLengthOf(text);
        if (host == text.size())
            continue;
        bool named = false;
        HostsFile::forEachName(text.sliced(host), [&](QByteArrayView alias) {
            named = named || compareNames(alias, wanted) == 0;
        });
        if (named)
            rows.push_back(i);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool HostTable::knowsName(const QString &name)
{
    if (findByName(name) >= 0)
        return true;
    const QHash<QByteArray, qsizetype> &aliases = aliasIndex();
    return !aliases.isEmpty() && aliases.contains(folded(toFileText(name)));
}

qsizetype HostTable::FindIpInHosts(const QString &address)
{
    const QByteArray wanted = toFileText(address);
    m_current = -1;
    for (qsizetype i = 0; i < count(); ++i) {
        if (addressBytes(i) == QByteArrayView(wanted)) {
            m_current = i;
            break;
        }
    }
    return m_current;
}

void HostTable::setModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

} // namespace kestrix
