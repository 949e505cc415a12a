/*
 * Works as a scoped lock. The constructor records each button's enabled state, then disables the
 * window and the buttons, with an optional wait cursor. The destructor gives them back, either as
 * they were or by the after-run rules.
 */
#include "gui/app/WindowLock.h"

#include "base/hostsdb/HostTable.h"
#include "base/maintain/ReportData.h"
#include "gui/app/CommandHost.h"

#include <QPushButton>
#include <QWidget>

namespace kestrix {

WindowLock::WindowLock(CommandHost &host, QList<QPushButton *> ownCommands, Cursor cursor)
    : m_host(host), m_commands(std::move(ownCommands))
{
    using Command = CommandHost::Command;
    // Appended after the command's own buttons, so index i of m_enabledBefore matches index i of
    // m_commands.
    for (const Command bottom :
         {Command::Save, Command::Report, Command::Help, Command::About, Command::Exit})
        m_commands.append(m_host.command(bottom));
    // Recorded before anything is disabled.
    for (QPushButton *command : m_commands)
        m_enabledBefore.append(command->isEnabled());
    m_host.mainWindow()->setEnabled(false);
    for (QPushButton *command : m_commands)
        m_host.setCommandEnabled(command, false);
    if (cursor == Cursor::Wait)
        m_wait.emplace();
}

WindowLock::~WindowLock()
{
    // The cursor is restored first.
    m_wait.reset();
    m_host.mainWindow()->setEnabled(true);
    QPushButton *save = m_host.command(CommandHost::Command::Save);
    QPushButton *report = m_host.command(CommandHost::Command::Report);
    for (qsizetype i = 0; i < m_commands.size(); ++i) {
        QPushButton *command = m_commands.at(i);
        bool enabled = m_enabledBefore.at(i);
        // After a run, Save follows the table's modified flag; Report, when so asked, comes back
        // only with a report sum above zero.
        if (m_afterRun) {
            if (command == save)
                enabled = m_host.hostTable().isModified();
            else if (command == report && m_reportOnlyWhenFilled)
                enabled = m_host.report().sum() > 0;
            else
                enabled = true;
        }
        m_host.setCommandEnabled(command, enabled);
    }
}

void WindowLock::releaseAfterRun(bool reportOnlyWhenFilled)
{
    // Takes effect only if called before the lock is destroyed.
    m_afterRun = true;
    m_reportOnlyWhenFilled = reportOnlyWhenFilled;
}

} // namespace kestrix
