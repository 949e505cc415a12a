/*
 * Keeps host entries, each a name and an address, as a Qt list model sorted by case-folded name.
 * Every entry's bytes live in one shared buffer, m_text, and each entry holds offsets and lengths
 * into it. reset takes loaded content and sorts it, add inserts in sorted place, and the finds
 * record the row they land on in m_current, which removals keep in step. store only appends, so a
 * replaced address or removed entry leaves its bytes in m_text until the next reset. removeEntries
 * opens a gap in m_entries that entryAt looks past, so views reading during its remove signals see
 * the right rows.
 */
#include "hostsdb/HostTable.h"

#include "platform/TextLines.h"

#include <algorithm>

namespace kestrix {

namespace {

inline unsigned char foldCase(unsigned char c)
{
    // ASCII-only folding: 'B' (66) becomes 'b' (98), while bytes outside A–Z, UTF-8 bytes
    // included, stay as they are.
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

bool startsWithFolded(QByteArrayView text, QByteArrayView prefix)
{
    // A prefix longer than the text cannot match, and this keeps text[i] within range below.
    if (text.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (foldCase(uchar(text[i])) != foldCase(uchar(prefix[i])))
            return false;
    }
    return true;
}

} // namespace

// Returns the first case-folded byte difference, or, when one name begins the other, the shorter
// first: "Ab" against "abc" gives -1. Names that differ only in case compare equal.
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
    // Reads the entry directly, so callers must already have mapped the row past any gap.
    return QByteArrayView(m_text.constData() + e.nameOffset, e.nameLength);
}

const HostTable::Entry &HostTable::entryAt(qsizetype i) const
{
    // While a removal's gap is open, rows at or past m_gapAt skip m_gapSize entries: with m_gapAt
    // 2 and m_gapSize 3, row 2 reads entry 5.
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
    m_entries = std::move(content.entries);
    // The stable sort keeps names that are equal but for case in their loaded order.
    std::stable_sort(m_entries.begin(), m_entries.end(), [this](const Entry &a, const Entry &b) {
        return compareNames(nameOf(a), nameOf(b)) < 0;
    });
    // m_current is cleared here since the old rows are gone; the table counts as unmodified after
    // a load.
    m_current = -1;
    endResetModel();
    setModified(false);
}

std::uint32_t HostTable::store(QByteArrayView bytes)
{
    // The bytes begin where the buffer ended before the append.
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

    // An equal name already present (in any case) stays ahead of the new entry.
    const qsizetype at = upperBound(nameBytes);
    beginInsertRows({}, int(at), int(at));
    m_entries.insert(m_entries.begin() + at, e);
    endInsertRows();
    setModified(true);
    return at;
}

void HostTable::removeAt(qsizetype i)
{
    beginRemoveRows({}, int(i), int(i));
    m_entries.erase(m_entries.begin() + i);
    endRemoveRows();
    // m_current is cleared only when it now lies past the last row.
    if (m_current >= count())
        m_current = -1;
    setModified(true);
}

void HostTable::removeEntries(const std::vector<qsizetype> &rows)
{
    if (rows.empty())
        return;
    // Erasing run by run would move the whole tail once per run. Instead the
    // kept entries are closed up behind one another as the runs go by, so
    // each entry moves at most once; the views meanwhile see through the gap.
    const auto close = [this](qsizetype from, qsizetype to, qsizetype at) {
        if (from != at)
            std::copy(m_entries.begin() + from, m_entries.begin() + to, m_entries.begin() + at);
    };
    qsizetype kept = 0; // entries before this are the table's first rows
    qsizetype next = 0; // the first entry not yet passed
    // Rows must be ascending. With rows {1,2,5} and 8 entries: the first run leaves kept 1, next
    // 3, gap size 2; the second copies entries 3 and 4 down to 1 and 2, so kept 3, next 6, gap
    // size 3; the tail 6 and 7 then moves to 3 and 4, leaving 5 entries.
    for (size_t k = 0; k < rows.size();) {
        const qsizetype first = rows[k];
        qsizetype last = first;
        // Consecutive rows join one run, so each run costs one remove signal.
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
        // A removed current row is cleared; otherwise it drops by the removed rows before it:
        // current 4 with rows {1,2,5} finds 5 at position 2, giving 2.
        const auto after = std::lower_bound(rows.begin(), rows.end(), m_current);
        m_current = after != rows.end() && *after == m_current ? -1 : m_current - (after - rows.begin());
    }
    setModified(true);
}

void HostTable::replaceAddress(qsizetype i, const QString &address)
{
    const QByteArray bytes = toFileText(address);
    // Only the address changes, so the sorted order holds and no row moves.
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
    // Names beginning with namePrefix are contiguous from lowerBound, so the scan stops at the
    // first that does not.
    for (qsizetype i = lowerBound(namePrefix); i < count() && startsWithFolded(nameBytes(i), namePrefix);
         ++i) {
        if (slash < 0) {
            m_current = i;
            break;
        }
        // With a slash, the whole "name/address" text must begin with the prefix, so "ex/10."
        // matches only names that fold to exactly "ex".
        const QByteArray entry = nameBytes(i).toByteArray() + '/' + addressBytes(i).toByteArray();
        if (startsWithFolded(entry, prefix)) {
            m_current = i;
            break;
        }
    }
    return m_current;
}

qsizetype HostTable::findByName(const QString &name)
{
    const QByteArray wanted = toFileText(name);
    const qsizetype at = lowerBound(wanted);
    // lowerBound yields the first of any names equal but for case.
    m_current = at < count() && compareNames(nameBytes(at), wanted) == 0 ? at : -1;
    return m_current;
}

qsizetype HostTable::FindIpInHosts(const QString &address)
{
    const QByteArray wanted = toFileText(address);
    m_current = -1;
    // Addresses are not sorted, so this scans every row and compares bytes exactly, case included;
    // the first match in name order wins.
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
    // The signal fires only on a real change of state.
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

QByteArray HostTable::toHostsText() const
{
    QByteArray out;
    out.reserve(m_text.size() + count() * 2);
    for (qsizetype i = 0; i < count(); ++i) {
        const QByteArrayView addr = addressBytes(i);
        // A line that was a bare name has no address: it is written back bare,
        // since a leading blank would make the next load skip it.
        if (!addr.isEmpty()) {
            out.append(addr);
            out.append(' ');
        }
        appendLine(out, nameBytes(i));
    }
    return out;
}

} // namespace kestrix
