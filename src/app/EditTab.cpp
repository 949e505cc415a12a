#include "app/frmMain.h"
#include "platform/Prompter.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <algorithm>
#include <vector>

namespace kestrix {

void frmMain::cmdDelete_Click()
{
    if (prompter().confirm(this, QStringLiteral("Delete the selected servers in the Hosts file?"),
                           MsgButtons::YesNo) != MsgAnswer::Yes)
        return;

    // Read from the ranges, not selectedRows(): that one checks every row
    // against every range, which a long list with a scattered selection
    // cannot afford.
    QItemSelectionModel *selection = lstDns->selectionModel();
    std::vector<qsizetype> rows;
    for (const QItemSelectionRange &range : selection->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Cleared first, so the selection need not follow every removal.
    selection->clearSelection();

    if (rows.empty()) {
        prompter().error(this, QStringLiteral("No items selected"));
    } else {
        for (const qsizetype row : rows)
            m_report.append(ReportData::List::Delete, m_hosts.name(row));
        m_hosts.removeEntries(rows);
        m_hosts.setModified(true);
        setCommandEnabled(cmdReport, true);
        setCommandEnabled(cmdSave, true);
    }
    ShowCount();
}

void frmMain::lstDns_DblClick(const QModelIndex &index)
{
    if (!index.isValid() || index.model() != &m_hosts)
        return;
    const int row = index.row();
    prompter().ask(this,
                   QStringLiteral("The Ip address of ") + m_hosts.name(row) + QStringLiteral(" is ") +
                       m_hosts.address(row),
                   QStringLiteral("Ip address Information"), MsgIcon::Information, MsgButtons::Ok);
    m_hosts.setCurrentEntry(row);
}

} // namespace kestrix
