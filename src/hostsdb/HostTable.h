#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <vector>

namespace kestrix {

// The in-memory host table: one entry per server (name, address), sorted by
// name without regard to case. It is at once the name list the user sees
// (the model's display text is the name) and the entry list the commands
// search (the entry text is name + "/" + address): row i of one is row i of
// the other because they are the same element.
//
// Names and addresses are kept as the file's own bytes in one buffer, with
// the entries pointing into it, so a hosts file of a million lines loads
// without a million small allocations.
class HostTable : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { EntryTextRole = Qt::UserRole + 1, AddressRole };

    struct Entry
    {
        std::uint32_t nameOffset = 0;
        std::uint32_t nameLength = 0;
        std::uint32_t addressOffset = 0;
        std::uint32_t addressLength = 0;
    };

    // Entries in file order over their text buffer, as the hosts file reader gives them.
    struct Content
    {
        QByteArray text;
        std::vector<Entry> entries;
    };

    explicit HostTable(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    qsizetype count() const { return qsizetype(m_entries.size()) - m_gapSize; }
    QString name(qsizetype i) const;
    QString address(qsizetype i) const;
    QString entryText(qsizetype i) const;
    QByteArrayView nameBytes(qsizetype i) const;
    QByteArrayView addressBytes(qsizetype i) const;

    // Replaces the whole table with freshly read content, sorted once (equal
    // names keep their file order). Leaves the modified flag clear.
    void reset(Content content);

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
    // The first entry whose name is `name`, compared without regard to case,
    // becomes current.
    qsizetype findByName(const QString &name);
    // The first entry, in list order, whose address is exactly `address` becomes current.
    qsizetype FindIpInHosts(const QString &address);

    bool isModified() const { return m_modified; }
    void setModified(bool modified);

    // The table as hosts file text: "address name" lines in list order.
    QByteArray toHostsText() const;

signals:
    void modifiedChanged(bool modified);

private:
    QByteArrayView nameOf(const Entry &e) const;
    const Entry &entryAt(qsizetype i) const;
    // Sorts freshly read entries by name, equal names in file order.
    void sortEntries();
    qsizetype upperBound(QByteArrayView name) const;
    qsizetype lowerBound(QByteArrayView name) const;
    std::uint32_t store(QByteArrayView bytes);

    QByteArray m_text;
    std::vector<Entry> m_entries;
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
