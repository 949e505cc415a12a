/*
 * Handles deleting the selected entries and double-clicking one in the host list. Delete asks for
 * confirmation, logs each selected name to the report, removes those rows from m_hosts, marks the
 * table modified and enables Report and Save. A double-click shows the entry's address and makes
 * it the current entry.
 */
#include "app/ListHelpers.h"
#include "app/frmMain.h"
#include "platform/Prompter.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <vector>

namespace kestrix {

void frmMain::cmdDelete_Click()
{
    if (prompter().confirm(this, QStringLiteral("Delete the selected servers in the Hosts file?"),
                           MsgButtons::YesNo) != MsgAnswer::Yes)
        return;

    const std::vector<qsizetype> rows = selectedRows(lstDns);
    // Cleared first, so the selection need not follow every removal.
    lstDns->selectionModel()->clearSelection();

    if (rows.empty()) {
        prompter().error(this, QStringLiteral("No items selected"));
    } else {
        // Names are read before removeEntries, because after the removal these row numbers point
        // at other entries or past the end.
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
    // Row numbers mean something only in m_hosts, so an index from any other model is ignored.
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
