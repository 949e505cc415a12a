#include "app/frmMain.h"
#include "platform/QtPrompter.h"
#include "platform/Shell.h"
#include "platform/SingleInstance.h"
#include "platform/TrayIcon.h"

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
    QObject::connect(&window, &kestrix::frmMain::quitRequested, &app, [] { QCoreApplication::exit(0); });
    if (!window.Form_Load())
        return 1;
    return QApplication::exec();
}
