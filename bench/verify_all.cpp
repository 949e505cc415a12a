// Runs Verify All on the real main window (offscreen) over a table of
// servers served by a dnsmasq of its own on 127.0.0.1, once for each number
// of look-ups in flight, and prints the wall time of each pass.
//
//   bench_verify_all [servers=1000] [in-flight...=1 32]

#include "BenchNames.h"
#include "app/frmMain.h"
#include "platform/Prompter.h"
#include "platform/TrayIcon.h"
#include "support/DnsServer.h"
#include "support/MemoryRegistry.h"
#include "support/RecordingShell.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>

using namespace kestrix;

namespace {

// Succeeds only if the file opens and every byte is written, so a short write counts as a failure;
// opening for writing replaces any earlier contents.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto [count, windows] = bench::parseArguments(app.arguments().mid(1));

    // Every tenth server has moved since the table was written; every
    // twentieth is gone.
    QStringList config;
    // Every server goes into the hosts table at its stored address, including those left out of
    // the dnsmasq config below.
    QByteArray hosts;
    for (int i = 0; i < count; ++i) {
        const QString name = bench::serverName(i);
        const QString stored = bench::serverAddress(i);
        hosts += (stored + u' ' + name + u'\n').toUtf8();
        if (i % 20 == 7)
            continue;
        config
            << QStringLiteral("address=/%1/%2").arg(name, i % 10 == 3 ? QStringLiteral("192.0.2.1") : stored);
    }
    test::DnsServer server(config);
    if (!server.isRunning()) {
        fprintf(stderr, "dnsmasq: %s\n", qPrintable(server.error()));
        return 1;
    }

    // Both directories are removed when main returns; windir points at the one that receives the
    // hosts file, and the other becomes the current directory, where Kestrix.ini is written.
    QTemporaryDir systemDir;
    QTemporaryDir programDir;
    qputenv("windir", systemDir.path().toLocal8Bit());
    QDir::setCurrent(programDir.path());

    printf("%-10s %8s %10s %8s %10s\n", "in flight", "servers", "wall ms", "found", "not found");
    for (const int window : windows) {
        // Rewritten on every pass, so each window count starts from the same table and settings,
        // whatever the previous pass changed.
        if (!writeFile(systemDir.filePath("hosts"), hosts) ||
            !writeFile(programDir.filePath("Kestrix.ini"),
                       "[Options]\nDnsServers=" + server.serverList().toUtf8() +
                           "\nLookupsInFlight=" + QByteArray::number(window) + "\n")) {
            fprintf(stderr, "cannot write the test files\n");
            return 1;
        }
        ScriptedPrompter prompter;
        FakeTrayIcon tray;
        test::RecordingShell shell;
        test::MemoryRegistry registry;
        registry.setValue(RegRoot::LocalMachine,
                          QStringLiteral("System\\CurrentControlSet\\Services\\RemoteAccess"),
                          QStringLiteral("Remote Connection"), REG_BINARY, QByteArray("\x01\0\0\0", 4));
        frmMain main({&prompter, &tray, nullptr, &shell, {}, &registry});
        if (!main.Form_Load())
            return 1;
        main.show();

        // Scripted before the click, so a question asked during the pass finds its answer waiting.
        prompter.script(MsgAnswer::Yes);
        QElapsedTimer clock;
        clock.start();
        main.cmdVerifyAll->click();
        // WaitForMoreEvents blocks instead of spinning, and the clock stops only when the window
        // is enabled again.
        while (!main.isEnabled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 ms = clock.elapsed();
        printf("%-10d %8d %10lld %8lld %10lld\n", window, count, static_cast<long long>(ms),
               static_cast<long long>(main.report().intTotVerify()),
               static_cast<long long>(main.report().intTotNotFound()));
    }
    return 0;
}
