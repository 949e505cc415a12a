#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace kestrix {

// An address that no name server gives for a server on the Internet: the
// unspecified address (0.0.0.0, ::) or a loopback one (127.0.0.0/8, ::1, and
// the same as IPv4-mapped IPv6). A hosts file line with one is put there on
// purpose, to block a server or keep it on this machine (Debian's
// "127.0.1.1 <hostname>"), and must never be "corrected" from the DNS.
bool isOverrideAddress(QByteArrayView address);

// The in-memory host table: one entry per server (name, address), sorted by
// name without regard to case. It is at once the name list the user sees
// (the model's display text is the name) and the entry list the commands
// search (the entry text is name + "/" + address): row i of one is row i of
// the other because they are the same element.
//
// Names and addresses are kept as the file's own bytes in one buffer, with
// the entries pointing into it, so a hosts file of a million lines loads
// without a million small allocations. The buffer begins with the file as it
// was loaded or last saved, and an entry's name lies in its line there, so
// that a save can change just the lines the table changed. What only an edit
// or a save asks (which line that is, which names a line holds besides its
// own) is worked out on the first question rather than during the load.
class HostTable : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { EntryTextRole = Qt::UserRole + 1, AddressRole };

    // The line of an entry that the file did not have yet.
    static constexpr std::uint32_t kNewLine = UINT32_MAX;

    // An entry's text runs from its own name to the end of its line's
    // aliases and comment. A name at or past the end of the file's text was
    // given since the file was read.
    struct Entry
    {
        std::uint32_t nameOffset = 0;
        std::uint32_t nameLength = 0;
        std::uint32_t addressOffset = 0;
        std::uint32_t addressLength = 0;
    };

    // Entries in file order over the file's text, as the hosts file reader gives them.
    struct Content
    {
        QByteArray text;
        std::vector<Entry> entries;
    };

    explicit HostTable(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    qsizetype count() const { return qsizetype(m_entries.size()) - m_gapSize; }
    // The entry's text as its line has it after the address: its name, then
    // any aliases and comment. The list shows it.
    QString name(qsizetype i) const;
    // The entry's own name, without aliases or comment: what DNS is asked.
    QString host(qsizetype i) const;
    QByteArrayView hostBytes(qsizetype i) const;
    // The entry's aliases: its names after the first, up to a comment.
    QStringList aliases(qsizetype i) const;
    QString address(qsizetype i) const;
    QString entryText(qsizetype i) const;
    QByteArrayView nameBytes(qsizetype i) const;
    QByteArrayView addressBytes(qsizetype i) const;
    const Entry &entry(qsizetype i) const { return entryAt(i); }
    // The entry's line in fileText(), 0-based, or kNewLine for an entry the
    // file did not have yet.
    std::uint32_t line(qsizetype i) const;
    // The entry's address is a deliberate override (see isOverrideAddress).
    bool isOverride(qsizetype i) const { return isOverrideAddress(addressBytes(i)); }
    // The entry's address is no longer the one its line holds.
    bool addressChanged(qsizetype i) const { return entryAt(i).addressOffset >= m_fileSize; }

    // The hosts file as it was loaded or last saved.
    QByteArrayView fileText() const { return QByteArrayView(m_text.constData(), m_fileSize); }

    // Replaces the whole table with freshly read content, sorted once (equal
    // names keep their file order). Leaves the modified flag clear.
    void reset(Content content);
    // After a save that wrote `text`: the same entries in the same order, now
    // pointing into it, one for each row. Names and addresses are unchanged.
    void adoptText(QByteArray text, std::vector<Entry> entries);

    // Adds a server at its sorted place (after any equal name); returns its index.
    qsizetype add(const QString &name, const QString &address);
    void removeAt(qsizetype i);
    // Removes the entries at `rows` (ascending, no repeats), each run of
    // neighbours in one step, in time linear in the table's size however the
    // rows are spread. The current entry stays on its entry, or is cleared
    // when that entry goes.
    void removeEntries(const std::vector<qsizetype> &rows);
    // The name is unchanged, so the entry keeps its place.
    void replaceAddress(qsizetype i, const QString &address);

    // The current entry is how the find operations hand back what they found (-1: none).
    qsizetype currentEntry() const { return m_current; }
    void setCurrentEntry(qsizetype i) { m_current = i; }

    // The first entry whose entry text begins with `text`, compared without
    // regard to case, becomes current.
    qsizetype findByPrefix(const QString &text);
    // The first entry whose own name (host) is `name`, compared without
    // regard to case, becomes current.
    qsizetype findByName(const QString &name);
    // Every entry that `name` names, compared without regard to case: as its
    // own name or as one of its aliases. In list order.
    std::vector<qsizetype> rowsNamed(const QString &name) const;
    // The first entry, in list order, whose address is exactly `address` becomes current.
    qsizetype FindIpInHosts(const QString &address);
    // Whether a server of this name is known, compared without regard to
    // case: an entry's own name or one of its aliases ("www.example.org www
    // # web server" knows both, and nothing of its comment). The current
    // entry is set as findByName sets it.
    bool knowsName(const QString &name);

    bool isModified() const { return m_modified; }
    void setModified(bool modified);

signals:
    void modifiedChanged(bool modified);

private:
    QByteArrayView nameOf(const Entry &e) const;
    const Entry &entryAt(qsizetype i) const;
    // Sorts freshly read entries by name, equal names in file order.
    void sortEntries();
    qsizetype upperBound(QByteArrayView name) const;
    qsizetype lowerBound(QByteArrayView name) const;
    // The rows whose own name is `name`, in order; only the first of them
    // when `firstOnly`.
    std::vector<qsizetype> hostRows(QByteArrayView name, bool firstOnly) const;
    std::uint32_t store(QByteArrayView bytes);
    // Counts the aliases of an entry, once the aliases are indexed.
    void indexNames(const Entry &e, int delta);
    // The aliases of every entry, indexed on the first question about one.
    const QHash<QByteArray, qsizetype> &aliasIndex() const;
    void indexLines() const;

    static constexpr std::uint32_t kLineBlock = 64;

    QByteArray m_text;
    // m_text's first m_fileSize bytes are the file; what follows is names and
    // addresses given since.
    std::uint32_t m_fileSize = 0;
    std::vector<Entry> m_entries;
    // Case-folded aliases, with how many entries have each; kept up to date
    // from the first question on (m_namesIndexed).
    mutable QHash<QByteArray, qsizetype> m_names;
    mutable bool m_namesIndexed = false;
    // For each block of kLineBlock bytes of the file: how many lines end
    // before it. Empty until a line is asked for.
    mutable std::vector<std::uint32_t> m_linesBefore;
    // While removeEntries tells the views of one run after another, the
    // entries already removed are a gap in m_entries, starting at row
    // m_gapAt, that the row accessors step over; it is empty otherwise.
    qsizetype m_gapAt = 0;
    qsizetype m_gapSize = 0;
    qsizetype m_current = -1;
    bool m_modified = false;
};

// Compares server names the way the table sorts them: byte by byte, ASCII
// letters without regard to case.
int compareNames(QByteArrayView a, QByteArrayView b);

} // namespace kestrix
