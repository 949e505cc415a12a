#pragma once

#include "gui/widgets/WindowHelpers.h"

#include <QList>
#include <functional>
#include <optional>

class QPushButton;

namespace kestrix {

class CommandHost;

// A command's hold on the main window while it runs: the window is
// disabled, the commands of its lock set (with their tray menu twins) too,
// and the hourglass shows when asked for. All comes back when the lock
// ends: each command as `setRelease` says, or as it was before.
class WindowLock
{
public:
    enum class Cursor { Normal, Wait };
    using Release = std::function<bool(QPushButton *command)>;

    WindowLock(CommandHost &host, QList<QPushButton *> commands, Cursor cursor);
    ~WindowLock();
    WindowLock(const WindowLock &) = delete;
    WindowLock &operator=(const WindowLock &) = delete;

    void setRelease(Release enabledAfter) { m_release = std::move(enabledAfter); }

private:
    CommandHost &m_host;
    QList<QPushButton *> m_commands;
    QList<bool> m_enabledBefore;
    Release m_release;
    std::optional<WaitCursor> m_wait;
};

} // namespace kestrix
