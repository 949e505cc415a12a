#pragma once

#include "base/maintain/VerifyScope.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

namespace kestrix {

// What the commands have done to the host table since the program started:
// four lists of server names, each kept in alphabetical order without regard
// to case (the same name may stand in a list more than once), and a total for
// each. Nothing is ever removed or reset; nothing is saved.
//
// A Verify All of a large hosts file puts every one of its names in a list,
// and a second pass puts them all in again, each landing among the first
// pass's. So a name goes in, and the name at a row is read, in time that
// grows with the logarithm of the list's length, not with the length.
class ReportData : public QObject
{
    Q_OBJECT

public:
    enum class List { Add, NotFound, Verify, Delete };

    explicit ReportData(QObject *parent = nullptr);
    ~ReportData() override;

    // Puts the name in its list at its sorted place (after any equal name),
    // then counts it.
    void append(List list, const QString &name);

    qsizetype count(List list) const;
    // The name at `row` of `list` (0 <= row < count(list)).
    QString name(List list, qsizetype row) const;
    // A copy of the whole list, in its order.
    QStringList names(List list) const;

    qint64 intTotAdd() const { return m_totals[0]; }
    qint64 intTotNotFound() const { return m_totals[1]; }
    qint64 intTotVerify() const { return m_totals[2]; }
    qint64 intTotDelete() const { return m_totals[3]; }
    // The four totals together; the Report command is worth offering once it is above 0.
    qint64 sum() const;

    // Entries a verify left alone, by reason (VerifyScope::Kept), added up
    // over the passes; keptLines() says so in one line for each reason.
    void noteKept(const VerifyScope::KeptCounts &kept);
    QStringList keptLines() const;

signals:
    void keptNoted();
    // `name` is about to go in at `row` of `list`; the list does not hold it yet.
    void aboutToAppend(kestrix::ReportData::List list, qsizetype row, const QString &name);
    // `name` now stands at `row` of `list`.
    void appended(kestrix::ReportData::List list, qsizetype row, const QString &name);

private:
    class SortedNames;

    std::unique_ptr<SortedNames> m_lists[4];
    qint64 m_totals[4] = {};
    VerifyScope::KeptCounts m_kept{};
};

} // namespace kestrix
