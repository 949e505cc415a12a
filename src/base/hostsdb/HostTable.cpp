#include "base/hostsdb/HostTable.h"

#include "base/hostsdb/HostsFile.h"
#include "base/platform/HugePages.h"
#include "base/platform/TextLines.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <system_error>
#include <thread>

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
// name is read once per round, however often it is compared.
// Bytes past a name's end pack as zero, so two names that agree on every
// packed byte differ at most by trailing NULs: the shorter comes first, and
// equal names keep their file order, as a stable sort leaves them.
struct SortKey
{
    std::uint64_t head;
    std::uint64_t next;
    std::uint32_t entry;
    std::uint32_t length;
};

constexpr qsizetype kKeyBytes = 16;

std::uint64_t packFolded(const char *bytes, qsizetype size)
{
    std::uint64_t packed = 0;
    for (qsizetype i = 0; i < 8; ++i)
        packed = (packed << 8) | (i < size ? foldCase(uchar(bytes[i])) : 0);
    return packed;
}

void setKey(SortKey &key, QByteArrayView name, qsizetype depth)
{
    const qsizetype left = name.size() - depth;
    key.head = left > 0 ? packFolded(name.data() + depth, left) : 0;
    key.next = left > 8 ? packFolded(name.data() + depth + 8, left - 8) : 0;
}

bool keyBefore(const SortKey &a, const SortKey &b)
{
    if (a.head != b.head)
        return a.head < b.head;
    if (a.next != b.next)
        return a.next < b.next;
    if (a.length != b.length)
        return a.length < b.length;
    return a.entry < b.entry;
}

bool samePrefix(const SortKey &a, const SortKey &b)
{
    return a.head == b.head && a.next == b.next;
}

// Sorts keys by their names. The runs still to be told apart by later bytes
// wait on a list rather than the stack: two long names that agree far into
// themselves would otherwise take a call per 16 bytes.
template <typename NameOf> void sortKeys(SortKey *first, SortKey *last, const NameOf &nameOf)
{
    struct Range
    {
        SortKey *first;
        SortKey *last;
        qsizetype depth; // the names agree on this many bytes
    };
    std::vector<Range> todo{{first, last, 0}};
    while (!todo.empty()) {
        const Range range = todo.back();
        todo.pop_back();
        std::sort(range.first, range.last, keyBefore);
        const qsizetype depth = range.depth + kKeyBytes;
        for (SortKey *run = range.first; run != range.last;) {
            SortKey *end = run + 1;
            bool longer = run->length > depth;
            for (; end != range.last && samePrefix(*run, *end); ++end)
                longer = longer || end->length > depth;
            // A run whose names all end within these bytes is already in order.
            if (end - run > 1 && longer) {
                for (SortKey *key = run; key != end; ++key)
                    setKey(*key, nameOf(key->entry), depth);
                todo.push_back({run, end, depth});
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
    const auto end =
        std::find_if(text.begin(), text.end(), [](char c) { return c == '#' || HostsFile::isBlank(c); });
    return end - text.begin();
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
    for (size_t i = 0; i < n; ++i) {
        const QByteArrayView name = nameOf(m_entries[i]);
        setKey(keys[i], name, 0);
        keys[i].entry = std::uint32_t(i);
        keys[i].length = std::uint32_t(name.size());
    }
    const auto nameAt = [this](std::uint32_t entry) { return nameOf(m_entries[entry]); };
    SortKey *const first = keys.get();
    SortKey *const last = first + n;
    if (n >= kParallelSortFrom && std::thread::hardware_concurrency() > 1) {
        // Split near the median at a change of key, so that no run of equal
        // keys, still to be told apart by later bytes, straddles the halves.
        SortKey *middle = first + n / 2;
        std::nth_element(first, middle, last, keyBefore);
        const SortKey pivot = *middle;
        SortKey *split = std::partition(middle, last, [&](const SortKey &k) { return samePrefix(k, pivot); });
        std::thread lower;
        try {
            lower = std::thread([&] { sortKeys(first, split, nameAt); });
        } catch (const std::system_error &) {
            sortKeys(first, split, nameAt); // no thread to be had: one after the other
        }
        sortKeys(split, last, nameAt);
        if (lower.joinable())
            lower.join();
    } else {
        sortKeys(first, last, nameAt);
    }

    // The entries are gathered in their new order into the key array's own
    // memory, each over keys already read (an entry is smaller than a key),
    // and copied back in one go: a second entry array would be the largest
    // allocation of the whole load, and moving them in place, cycle by cycle,
    // waits on one cache miss after another.
    static_assert(sizeof(Entry) <= sizeof(SortKey));
    auto *gathered = reinterpret_cast<unsigned char *>(keys.get());
    for (size_t i = 0; i < n; ++i)
        std::memcpy(gathered + i * sizeof(Entry), &m_entries[keys[i].entry], sizeof(Entry));
    if (n > 0)
        std::memcpy(m_entries.data(), gathered, n * sizeof(Entry));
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
