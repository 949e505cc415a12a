#include "base/cli/CommandLine.h"
#include "base/platform/EndSignals.h"
#include "base/platform/Shell.h"
#include "base/platform/SingleInstance.h"
#include "gui/app/frmMain.h"
#include "gui/platform/QtPrompter.h"
#include "gui/platform/TrayIcon.h"

#include <QApplication>
#include <QFile>
#include <unistd.h>

namespace {

// With arguments, Kestrix is a command for scripts and servers: no display,
// no widgets, only the event loop the look-ups need.
int runCommandLine(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kestrix"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTRIX_VERSION));
    QFile in;
    QFile out;
    QFile err;
    in.open(stdin, QIODevice::ReadOnly);
    // Each result line is out as soon as it is known, between the progress lines.
    out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    kestrix::CommandLineServices services;
    services.in = &in;
    services.out = &out;
    services.err = &err;
    services.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
    return kestrix::RunCommandLine(QCoreApplication::arguments().mid(1), services);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1)
        return runCommandLine(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrix"));
    QApplication::setApplicationVersion(QStringLiteral(KESTRIX_VERSION));
    // Hidden in the tray is not closed: only the exit path ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    kestrix::QtPrompter prompter;
    kestrix::QtTrayIcon tray;
    kestrix::SingleInstance instance;
    kestrix::SystemShell shell;
    kestrix::frmMain window({&prompter, &tray, &instance, &shell, {}, nullptr});
    bool ended = false;
    QObject::connect(&window, &kestrix::frmMain::quitRequested, &app, [&ended] {
        ended = true;
        QCoreApplication::exit(0);
    });
    kestrix::EndSignals endSignals;
    QObject::connect(&endSignals, &kestrix::EndSignals::received, &window, &kestrix::frmMain::endBySignal);
    if (!window.Form_Load())
        return 1;
    // A signal that came while a start-up box was open has ended the run
    // already; the main loop, not yet started, would not know.
    if (ended)
        return 0;
    return QApplication::exec();
}
