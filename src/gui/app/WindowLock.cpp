#include "gui/app/WindowLock.h"

#include "gui/app/CommandHost.h"

#include <QPushButton>
#include <QWidget>

namespace kestrix {

WindowLock::WindowLock(CommandHost &host, QList<QPushButton *> commands, Cursor cursor)
    : m_host(host), m_commands(std::move(commands))
{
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
    m_wait.reset();
    m_host.mainWindow()->setEnabled(true);
    for (qsizetype i = 0; i < m_commands.size(); ++i) {
        QPushButton *command = m_commands.at(i);
        m_host.setCommandEnabled(command, m_release ? m_release(command) : m_enabledBefore.at(i));
    }
}

} // namespace kestrix
