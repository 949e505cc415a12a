#pragma once

#include "gui/widgets/WindowHelpers.h"

#include <QList>
#include <optional>

class QPushButton;

namespace kestrix {

class CommandHost;

// A command's hold on the main window while it runs: the window is
// disabled, the command's own buttons and the bottom commands (with their
// tray menu twins) too, and the hourglass shows when asked for. All comes
// back when the lock ends: each command as it was before, or as a run
// leaves them (releaseAfterRun).
class WindowLock
{
public:
    enum class Cursor { Normal, Wait };

    WindowLock(CommandHost &host, QList<QPushButton *> ownCommands, Cursor cursor);
    ~WindowLock();
    WindowLock(const WindowLock &) = delete;
    WindowLock &operator=(const WindowLock &) = delete;

    // After a run every command comes back enabled, but Save only with
    // unsaved changes, and Report, when `reportOnlyWhenFilled`, only with
    // something in the report.
    void releaseAfterRun(bool reportOnlyWhenFilled = false);

private:
    CommandHost &m_host;
    QList<QPushButton *> m_commands;
    QList<bool> m_enabledBefore;
    bool m_afterRun = false;
    bool m_reportOnlyWhenFilled = false;
    std::optional<WaitCursor> m_wait;
};

} // namespace kestrix
