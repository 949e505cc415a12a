#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace kestrix {

// What the commands have done to the host table since the program started:
// four lists of server names, each kept in alphabetical order without regard
// to case (the same name may stand in a list more than once), and a total for
// each. Nothing is ever removed or reset; nothing is saved.
class ReportData : public QObject
{
    Q_OBJECT

public:
    enum class List { Add, NotFound, Verify, Delete };

    using QObject::QObject;

    // Puts the name in its list at its sorted place (after any equal name),
    // then counts it.
    void append(List list, const QString &name);

    const QStringList &names(List list) const;

    qint64 intTotAdd() const { return m_totals[0]; }
    qint64 intTotNotFound() const { return m_totals[1]; }
    qint64 intTotVerify() const { return m_totals[2]; }
    qint64 intTotDelete() const { return m_totals[3]; }
    // The four totals together; the Report command is worth offering once it is above 0.
    qint64 sum() const;

signals:
    // `name` now stands at `row` of `list`.
    void appended(kestrix::ReportData::List list, qsizetype row, const QString &name);

private:
    QStringList m_lists[4];
    qint64 m_totals[4] = {};
};

} // namespace kestrix
