#pragma once

// What the benchmarks that start the main window share: its directories and
// the machine's own state, faked.

#include "gui/app/frmMain.h"
#include "support/FakeTrayIcon.h"
#include "support/MemoryRegistry.h"
#include "support/RecordingShell.h"
#include "support/ScriptedPrompter.h"

#include <QTemporaryDir>

namespace kestrix::bench {

// The directories the main window starts from: a system directory holding
// the hosts file, and a program directory holding Kestrix.ini. Each setter
// is false when its file cannot be made.
struct WindowDirs
{
    // The hosts file is a link to `file`, so a large file is not copied.
    bool linkHosts(const QString &file);
    bool writeHosts(const QByteArray &text);
    // A file of the program directory: Kestrix.ini, a bookmark file.
    bool writeProgramFile(const QString &name, const QByteArray &text);
    // Names the system directory in windir and makes the program directory current.
    void enter() const;

    QTemporaryDir system;
    QTemporaryDir program;
};

// What the window needs of the machine: message boxes, the tray, program
// starts, and a registry that says the line is up, so that a look-up pass
// asks no question before it starts.
struct FakeMachine
{
    FakeMachine();
    frmMainServices services(SingleInstance *instance = nullptr,
                             frmMainServices::ResolverFactory createResolver = {});

    ScriptedPrompter prompter;
    FakeTrayIcon tray;
    test::RecordingShell shell;
    test::MemoryRegistry registry;
};

} // namespace kestrix::bench
