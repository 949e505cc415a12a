#include "base/platform/EndSignals.h"
#include "base/platform/Shell.h"
#include "base/platform/SingleInstance.h"
#include "gui/app/frmMain.h"
#include "gui/platform/QtPrompter.h"
#include "gui/platform/TrayIcon.h"

#include <QApplication>

int main(int argc, char *argv[])
{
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
