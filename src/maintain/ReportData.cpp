#include "maintain/ReportData.h"

#include <algorithm>

namespace kestrix {

namespace {

qsizetype slot(ReportData::List list)
{
    return static_cast<qsizetype>(list);
}

} // namespace

void ReportData::append(List list, const QString &name)
{
    QStringList &names = m_lists[slot(list)];
    // After every name that compares equal, so a name appended twice keeps
    // the order it came in and the window's rows stay where they were.
    const auto place =
        std::upper_bound(names.begin(), names.end(), name, [](const QString &a, const QString &b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
    const qsizetype row = place - names.begin();
    names.insert(row, name);
    ++m_totals[slot(list)];
    emit appended(list, row, name);
}

const QStringList &ReportData::names(List list) const
{
    return m_lists[slot(list)];
}

qint64 ReportData::sum() const
{
    return m_totals[0] + m_totals[1] + m_totals[2] + m_totals[3];
}

} // namespace kestrix
