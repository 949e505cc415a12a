/*
 * Verify looks up the selected rows and Verify All looks up every row, both after dropping
 * override entries. Before a pass, mayStart checks that none is running, that the table has rows
 * and that ConfirmConnected agrees. The window and its command buttons are then locked, and the
 * hosts file is parked when there is something to look up. The pass runs on the window's pipeline
 * under ownerTag, with step closures that map a pass position to a table row through m_rows. Each
 * answer is counted in the Verify list and may rewrite the entry's address. The finished step
 * restores the hosts file and unlocks the window.
 */
#include "maintain/VerifyCommand.h"

#include "app/ListHelpers.h"
#include "app/frmMain.h"
#include "hostsdb/HostTable.h"
#include "maintain/LookupPipeline.h"
#include "maintain/ReportData.h"
#include "platform/Prompter.h"
#include "resolve/Resolver.h"

#include <QListView>
#include <QPushButton>
#include <ranges>

namespace kestrix {

VerifyCommand::VerifyCommand(frmMain &window) : QObject(&window), m_window(window) {}

bool VerifyCommand::isRunning() const
{
    // Both commands use the same tag, so a running Verify blocks Verify All and the other way
    // round.
    const LookupPipeline *pass = m_window.passFor(ownerTag);
    return pass && pass->isRunning();
}

// What both commands check before they lock anything: something to verify,
// and a line to verify it over.
bool VerifyCommand::mayStart()
{
    frmMain &w = m_window;
    if (isRunning())
        return false;
    if (w.hostTable().count() == 0) {
        w.prompter().warn(&w, QStringLiteral("No server known!"));
        return false;
    }
    // Reached only when no pass is running and the table has rows.
    return w.ConfirmConnected();
}

template <typename Rows> std::vector<qsizetype> VerifyCommand::withoutOverrides(const Rows &rows) const
{
    const HostTable &hosts = m_window.hostTable();
    std::vector<qsizetype> kept;
    // Reserves for the worst case, where no row is an override.
    kept.reserve(size_t(std::ranges::size(rows)));
    for (const qsizetype row : rows) {
        // For example, rows {0, 1, 2} with row 1 an override give {0, 2}.
        if (!hosts.isOverride(row))
            kept.push_back(row);
    }
    return kept;
}

void VerifyCommand::cmdVerify_Click()
{
    frmMain &w = m_window;
    if (!mayStart())
        return;
    // Only Verify gets the wait cursor; Verify All shows its progress dialog instead.
    lock(true);
    if (w.backgroundMode())
        w.minimizeToTray();
    const std::vector<qsizetype> selected = selectedRows(w.lstDns);
    // An empty marker records that nothing was selected, so endSelected reports an error after the
    // empty pass.
    m_marker = selected.empty() ? QString() : QStringLiteral("verified");
    m_rows = withoutOverrides(selected);
    // Nothing selected parks and puts back all the same; a selection of
    // overrides alone has nothing to ask the name service.
    if (selected.empty() || !m_rows.empty())
        w.DisableHostsFile();

    LookupPipeline::Steps steps;
    // The index i is a position in m_rows, not a table row. The closures read m_rows at call time,
    // so it must stay unchanged while the pass runs, which the running check in mayStart ensures.
    steps.nameOf = [this](qsizetype i) { return m_window.hostTable().name(m_rows[i]); };
    steps.starting = [this](qsizetype i) {
        const qsizetype row = m_rows[i];
        makeCurrent(row);
        const QString working =
            QStringLiteral("Finding Ip address of ") + m_window.hostTable().name(row) + QStringLiteral("...");
        m_window.setPanel2(working);
        m_window.reportInTray(working, m_window.imgKestrixY);
    };
    steps.apply = [this](qsizetype i, const LookupAnswer &answer) { applyAnswer(m_rows[i], answer); };
    steps.finished = [this](bool) { endSelected(); };
    // Starts at position 0 and covers every kept row, with the window's number of look-ups in
    // flight.
    w.pass(ownerTag).start(0, qsizetype(m_rows.size()), w.lookupsInFlight(), std::move(steps));
}

void VerifyCommand::endSelected()
{
    frmMain &w = m_window;
    // The hosts file is put back before the window is unlocked.
    w.RestoreHostsFile();
    unlock();
    if (w.backgroundMode()) {
        w.reportInTray(QStringLiteral("Ready to go..."), w.imgKestrix);
        w.restoreFromTray();
    }
    if (m_marker.isEmpty())
        w.prompter().error(&w, QStringLiteral("No items selected"));
    else
        w.setPanel2(
            w.withParkingNote(QStringLiteral("Done! All selected entries in the Hosts database verified")));
}

void VerifyCommand::cmdVerifyAll_Click()
{
    frmMain &w = m_window;
    if (!mayStart())
        return;
    if (w.prompter().confirm(&w, QStringLiteral("Verify all entries in the Hosts database?"),
                             MsgButtons::YesNo) != MsgAnswer::Yes)
        return;
    // Panel 2 is cleared first, then given the working text once the window is locked.
    w.setPanel2({});
    lock(false);
    w.setPanel2(QStringLiteral("Finding Ip address..."));

    // The dialog carries ownerTag, so its Abort stops this pass.
    w.openPassProgress(QStringLiteral("Verifying all entries - Please wait..."), ownerTag);
    VerifyAll();
}

void VerifyCommand::VerifyAll()
{
    frmMain &w = m_window;
    const HostTable &hosts = w.hostTable();
    // Every table row from 0 to count - 1, overrides dropped.
    m_rows = withoutOverrides(std::views::iota(qsizetype(0), hosts.count()));
    // The hosts file is parked only when at least one row will be looked up.
    if (!m_rows.empty())
        w.DisableHostsFile();
    const qsizetype total = qsizetype(m_rows.size());

    LookupPipeline::Steps steps;
    steps.nameOf = [this](qsizetype i) { return m_window.hostTable().name(m_rows[i]); };
    steps.starting = [this](qsizetype i) { makeCurrent(m_rows[i]); };
    steps.apply = [this](qsizetype i, const LookupAnswer &answer) { applyAnswer(m_rows[i], answer); };
    steps.finished = [this](bool stopped) { endAll(stopped); };
    // progressSteps wraps the steps with the total, which gives the progress dialog its count.
    w.pass(ownerTag).start(0, total, w.lookupsInFlight(), w.progressSteps(total, std::move(steps)));
}

void VerifyCommand::endAll(bool stopped)
{
    frmMain &w = m_window;
    w.RestoreHostsFile();
    // Stopped by the user: panel 2 keeps what the Abort handler wrote.
    if (!stopped)
        w.setPanel2(w.withParkingNote(QStringLiteral("Done! All entries in the Hosts database verified")));
    unlock();
}

void VerifyCommand::makeCurrent(qsizetype row)
{
    QListView *list = m_window.lstDns;
    // NoUpdate moves the current row without changing the selection the user made.
    list->selectionModel()->setCurrentIndex(list->model()->index(int(row), 0), QItemSelectionModel::NoUpdate);
    m_window.hostTable().setCurrentEntry(row);
}

void VerifyCommand::applyAnswer(qsizetype row, const LookupAnswer &answer)
{
    frmMain &w = m_window;
    // An empty answer means not found. The look-up is reported either way, and only found names
    // are checked.
    const bool found = !answer.text.isEmpty();
    w.reportLookup(w.hostTable().name(row), ReportData::List::Verify, found);
    if (found)
        entryCheck(row, answer);
}

bool VerifyCommand::entryCheck(qsizetype row, const LookupAnswer &answer)
{
    // A name served by several addresses in turn gives them in a different
    // order each time: the entry is right while its address is one of them.
    HostTable &hosts = m_window.hostTable();
    const QString stored = hosts.address(row);
    if (stored == answer.text || answer.all.contains(stored))
        return false;
    // Otherwise the entry takes the first answer given.
    hosts.replaceAddress(row, answer.text);
    return true;
}

void VerifyCommand::lock(bool hourglass)
{
    frmMain &w = m_window;
    // The WaitCursor lives in m_wait until unlock resets it.
    if (hourglass)
        m_wait.emplace();
    w.setEnabled(false);
    for (QPushButton *command : lockSet())
        w.setCommandEnabled(command, false);
}

void VerifyCommand::unlock()
{
    frmMain &w = m_window;
    m_wait.reset();
    w.setEnabled(true);
    for (QPushButton *command : lockSet())
        w.setCommandEnabled(command, command != w.cmdSave || w.hostTable().isModified());
}

QList<QPushButton *> VerifyCommand::lockSet() const
{
    const frmMain &w = m_window;
    return {w.cmdDelete, w.cmdVerify, w.cmdVerifyAll, w.cmdSave,
            w.cmdReport, w.cmdAbout,  w.cmdHelp,      w.cmdExit};
}

void frmMain::cmdVerify_Click()
{
    // Both window slots hand the click to the window's single VerifyCommand.
    m_verify->cmdVerify_Click();
}

void frmMain::cmdVerifyAll_Click()
{
    m_verify->cmdVerifyAll_Click();
}

} // namespace kestrix
