/*
 * Lays out the Edit tab over the host table and runs its commands. Delete removes the selected
 * rows after confirmation and records each in the report. Verify and Verify All pass through
 * mayStart, lock the window, and let the verify pass split the rows into those to ask and those to
 * keep. They park the hosts file when their rule calls for it, then start the pass. Its signals
 * reach starting, which moves the current row and updates panel and tray, and ended, which
 * restores the hosts file, unlocks and reports. m_all tells ended which command owns the pass;
 * only Verify All has a progress window.
 */
#include "gui/app/EditTab.h"

#include "base/hostsdb/HostTable.h"
#include "base/maintain/ReportData.h"
#include "base/maintain/VerifyPass.h"
#include "base/platform/Prompter.h"
#include "gui/app/CommandHost.h"
#include "gui/app/PassProgress.h"
#include "gui/widgets/Layout.h"
#include "gui/widgets/ListHelpers.h"
#include "gui/widgets/UniformListView.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <vector>

namespace kestrix {

EditTab::EditTab(CommandHost &host) : m_host(host)
{
    setObjectName(QStringLiteral("tabEdit"));
}

EditTab::~EditTab() = default;

void EditTab::setupUi(const Placer &tab)
{
    lstDns = tab.at(named(new UniformListView(this), "lstDns"), 240, 480, 3252, 2544);
    // The view's model is the host table itself; the double-click handler checks indexes against
    // it.
    lstDns->setModel(&m_host.hostTable());
    lstDns->setAccessibleName(QStringLiteral("Servers in the Hosts database"));
    lstDns->setUniformItemSizes(true);
    // In MultiSelection a plain click toggles a row, so several servers can be picked without
    // modifier keys.
    lstDns->setSelectionMode(QAbstractItemView::MultiSelection);
    lstDns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cmdDelete = tab.at(button(this, "cmdDelete", QStringLiteral("&Delete"),
                              QStringLiteral("Deletes the selected servers from the Hosts database")),
                       3600, 480, 1095, 375);
    cmdVerify =
        tab.at(button(this, "cmdVerify", QStringLiteral("&Verify"),
                      QStringLiteral(" Check all selected servers in the Hosts database and correct all "
                                     "incorrect Ip addresses")),
               3600, 960, 1095, 375);
    cmdVerifyAll = tab.at(button(this, "cmdVerifyAll", QStringLiteral("Verify A&ll"),
                                 QStringLiteral("Check all servers in the Hosts database and correct all "
                                                "incorrect Ip addresses")),
                          3600, 1440, 1095, 375);
    for (QPushButton *b : {cmdDelete, cmdVerify, cmdVerifyAll})
        b->setAutoDefault(false);
    connectSignals();
}

void EditTab::connectSignals()
{
    connect(cmdDelete, &QPushButton::clicked, this, &EditTab::cmdDelete_Click);
    connect(cmdVerify, &QPushButton::clicked, this, &EditTab::cmdVerify_Click);
    connect(cmdVerifyAll, &QPushButton::clicked, this, &EditTab::cmdVerifyAll_Click);
    connect(lstDns, &QAbstractItemView::doubleClicked, this, &EditTab::lstDns_DblClick);
    tipShowsItemUnderMouse(lstDns);
}

VerifyPass &EditTab::pass()
{
    if (!m_pass) {
        m_pass = new VerifyPass(m_host.hostTable(), m_host.report(), m_host.resolver(), this);
        connect(m_pass, &LookupPass::itemStarted, this, &EditTab::starting);
        connect(m_pass, &LookupPass::lookedUp, this,
                [this](const QString &, bool found) { m_host.reportLookupInTray(found); });
        connect(m_pass, &LookupPass::finished, this, &EditTab::ended);
    }
    return *m_pass;
}

void EditTab::cmdDelete_Click()
{
    HostTable &hosts = m_host.hostTable();
    if (m_host.prompter().confirm(m_host.mainWindow(),
                                  QStringLiteral("Delete the selected servers in the Hosts file?"),
                                  MsgButtons::YesNo) != MsgAnswer::Yes)
        return;

    // The rows are read before the selection is cleared; clearing first would leave nothing to
    // delete.
    const std::vector<qsizetype> rows = selectedRows(lstDns);
    // Cleared first, so the selection need not follow every removal.
    lstDns->selectionModel()->clearSelection();

    if (rows.empty()) {
        m_host.prompter().error(m_host.mainWindow(), QStringLiteral("No items selected"));
    } else {
        // Each name is written to the report before removeEntries, while `row` still refers to
        // that server.
        for (const qsizetype row : rows)
            m_host.report().append(ReportData::List::Delete, hosts.name(row));
        hosts.removeEntries(rows);
        hosts.setModified(true);
        m_host.setCommandEnabled(m_host.command(CommandHost::Command::Report), true);
        m_host.setCommandEnabled(m_host.command(CommandHost::Command::Save), true);
    }
    // The count is refreshed on both branches, including when nothing was selected.
    m_host.ShowCount();
}

void EditTab::lstDns_DblClick(const QModelIndex &index)
{
    HostTable &hosts = m_host.hostTable();
    // Invalid indexes and indexes from another model are ignored.
    if (!index.isValid() || index.model() != &hosts)
        return;
    const int row = index.row();
    m_host.prompter().ask(m_host.mainWindow(),
                          QStringLiteral("The Ip address of ") + hosts.name(row) + QStringLiteral(" is ") +
                              hosts.address(row),
                          QStringLiteral("Ip address Information"), MsgIcon::Information, MsgButtons::Ok);
    hosts.setCurrentEntry(row);
}

// Checks run in order: a running pass, then an empty table, then the line, so no connection offer
// appears when there is nothing to verify.
bool EditTab::mayStart()
{
    if (m_lock)
        return false;
    if (m_host.hostTable().count() == 0) {
        m_host.prompter().warn(m_host.mainWindow(), QStringLiteral("No server known!"));
        return false;
    }
    return m_host.ConfirmConnected();
}

void EditTab::cmdVerify_Click()
{
    if (!mayStart())
        return;
    lock(WindowLock::Cursor::Wait);
    // In background mode the window goes to the tray before the look-ups start; endSelected or
    // ended brings it back.
    if (m_host.backgroundMode())
        m_host.minimizeToTray();
    const std::vector<qsizetype> selected = selectedRows(lstDns);
    // An empty marker makes endSelected report "No items selected" after the pass.
    m_marker = selected.empty() ? QString() : QStringLiteral("verified");
    VerifyScope::Selection selection = pass().select(selected);
    m_host.report().noteKept(selection.kept);
    std::vector<qsizetype> rows = std::move(selection.asked);
    // Nothing selected parks and puts back all the same; a selection of
    // entries left alone has nothing to ask the name service.
    if (selected.empty() || !rows.empty())
        m_host.DisableHostsFile();
    // Set before start, so starting and ended already treat the pass as Verify's.
    m_all = false;
    pass().start(std::move(rows), m_host.lookupsInFlight());
}

void EditTab::cmdVerifyAll_Click()
{
    if (!mayStart())
        return;
    if (m_host.prompter().confirm(m_host.mainWindow(),
                                  QStringLiteral("Verify all entries in the Hosts database?"),
                                  MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    // Panel 2 is cleared before locking, then given the working message.
    m_host.setPanel2({});
    lock(WindowLock::Cursor::Normal);
    m_host.setPanel2(QStringLiteral("Finding Ip address..."));
    m_progress = std::make_unique<PassProgress>(
        m_host, pass(), QStringLiteral("Verifying all entries - Please wait..."), ownerTag, this);
    VerifyAll();
}

// The pass over every server. The pipeline keeps its position, so a pass
// held by Abort goes on where it stopped.
void EditTab::VerifyAll()
{
    VerifyScope::Selection selection = pass().selectAll();
    m_host.report().noteKept(selection.kept);
    std::vector<qsizetype> rows = std::move(selection.asked);
    if (!rows.empty())
        m_host.DisableHostsFile();
    m_all = true;
    pass().start(std::move(rows), m_host.lookupsInFlight());
}

void EditTab::starting(qsizetype item)
{
    // The pass numbers its own items; rowOf maps an item back to a host-table row.
    const qsizetype row = m_pass->rowOf(item);
    // NoUpdate moves the current row without touching the selection the user made.
    lstDns->selectionModel()->setCurrentIndex(lstDns->model()->index(int(row), 0),
                                              QItemSelectionModel::NoUpdate);
    // Verify All reports through its progress window, so it writes no per-server panel or tray
    // message.
    if (m_all)
        return;
    const QString working =
        QStringLiteral("Finding Ip address of ") + m_host.hostTable().host(row) + QStringLiteral("...");
    m_host.setPanel2(working);
    m_host.reportInTray(working, CommandHost::TrayPicture::Working);
}

void EditTab::ended(bool stopped)
{
    // Checked before the normal endings, so a stopped pass restores and unlocks once and ends with
    // the no-answer warning instead of a "Done!" message.
    if (m_pass->stoppedForNoAnswer()) {
        // Said once, after the window is whole again: what was verified
        // before stays, and nothing is taken for missing.
        m_host.RestoreHostsFile();
        unlock();
        if (m_all) {
            m_progress->close();
        } else if (m_host.backgroundMode()) {
            m_host.reportInTray(QStringLiteral("Ready to go..."), CommandHost::TrayPicture::Ready);
            m_host.restoreFromTray();
        }
        m_host.tellNoAnswer(m_pass->trouble());
        return;
    }
    if (m_all)
        endAll(stopped);
    else
        endSelected();
}

void EditTab::endSelected()
{
    m_host.RestoreHostsFile();
    unlock();
    if (m_host.backgroundMode()) {
        m_host.reportInTray(QStringLiteral("Ready to go..."), CommandHost::TrayPicture::Ready);
        m_host.restoreFromTray();
    }
    if (m_marker.isEmpty())
        m_host.prompter().error(m_host.mainWindow(), QStringLiteral("No items selected"));
    else
        m_host.setPanel2(m_host.withParkingNote(
            QStringLiteral("Done! All selected entries in the Hosts database verified")));
}

void EditTab::endAll(bool stopped)
{
    m_host.RestoreHostsFile();
    // Stopped by the user: panel 2 keeps what the Abort handler wrote.
    if (!stopped)
        m_host.setPanel2(
            m_host.withParkingNote(QStringLiteral("Done! All entries in the Hosts database verified")));
    unlock();
    m_progress->close();
}

void EditTab::lock(WindowLock::Cursor cursor)
{
    m_lock.emplace(m_host, QList<QPushButton *>{cmdDelete, cmdVerify, cmdVerifyAll}, cursor);
}

// Expects m_lock to be set. The lock is released after the run and only then dropped.
void EditTab::unlock()
{
    m_lock->releaseAfterRun();
    m_lock.reset();
}

} // namespace kestrix
