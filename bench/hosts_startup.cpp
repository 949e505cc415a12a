// Starts the real main window, built as main() builds it, on the offscreen
// platform with a large hosts file, and times it from the start of the
// process until the server list has been painted for the first time. Only
// the machine's own state is faked: the prompter, the tray, the registry and
// program starts. The resolver is the real one, pointed at 127.0.0.1, and
// asks nothing during start-up.
//
//   bench_hosts_startup FILE [runs=21]
//
// The time is taken from outside: this program notes the clock, spawns
// itself as the child that starts the window, and the child prints the clock
// (CLOCK_MONOTONIC, shared by both) at its first paint of the list and ends
// with _exit there, so neither tear-down nor anything after the paint counts.
// Prints the runs, startup_ms with its quartiles and extremes (startup_ms_q1,
// _q3, _min, _max), and the medians of when the child reached main(), began
// and ended Form_Load, each in ms from the spawn.

#include "BenchSupport.h"
#include "BenchWindow.h"
#include "base/platform/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <unistd.h>

using namespace kestrix;
using namespace kestrix::bench;

namespace {

// The child: windir and the program directory were made by the parent.
int startWindow(int argc, char *argv[], const char *programDir)
{
    const double atMain = nowMs();
    if (::chdir(programDir) != 0)
        return 1;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrix"));
    QApplication::setApplicationVersion(QStringLiteral(KESTRIX_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    FakeMachine machine;
    SingleInstance instance(QString::fromLocal8Bit(programDir));
    frmMain window(machine.services(&instance));

    // The paint event arrives before the list has drawn itself; the
    // zero-time timer runs once the paint and the flush it belongs to are done.
    struct FirstPaint : QObject
    {
        double formLoadStart = 0;
        double formLoadEnd = 0;
        double atMain = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint) {
                QTimer::singleShot(0, [this] {
                    std::printf("main_at %.3f\nform_load_start %.3f\nform_load_end %.3f\npainted_at %.3f\n",
                                atMain, formLoadStart, formLoadEnd, nowMs());
                    std::fflush(stdout);
                    ::_exit(0);
                });
            }
            return false;
        }
    } firstPaint;
    firstPaint.atMain = atMain;
    window.findChild<QListView *>("lstDns")->viewport()->installEventFilter(&firstPaint);

    firstPaint.formLoadStart = nowMs();
    if (!window.Form_Load())
        return 1;
    firstPaint.formLoadEnd = nowMs();
    // The list is on the second tab: bringing it to the front before the
    // timer shows the window puts the list in the window's first paint.
    window.findChild<QTabWidget *>("SSTab1")->setCurrentIndex(1);
    return QApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 3 && std::string_view(argv[1]) == "--child")
        return startWindow(argc, argv, argv[2]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [runs=21]\n", argv[0]);
        return 2;
    }
    const QString file = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
    const QString self = QString::fromLocal8Bit(argv[0]);

    // Nothing is looked up at start-up; the name servers are set to 127.0.0.1
    // all the same, so that nothing could ever reach the machine's own.
    WindowDirs dirs;
    if (!dirs.linkHosts(file) ||
        !dirs.writeProgramFile(QStringLiteral("Kestrix.ini"), "[Options]\nDnsServers=127.0.0.1:53\n")) {
        std::fprintf(stderr, "cannot set up the directories\n");
        return 1;
    }

    std::vector<double> startup, atMain, loadStart, loadEnd;
    for (int r = 0; r < runs; ++r) {
        const double start = nowMs();
        const ChildRun child = runChild(
            self, {QStringLiteral("--child"), dirs.program.path()},
            {QStringLiteral("QT_QPA_PLATFORM=offscreen"), QStringLiteral("windir=") + dirs.system.path()});
        if (!child.ok) {
            std::fprintf(stderr, "the window did not start\n%s", child.output.constData());
            return 1;
        }
        startup.push_back(valueOf(child.output, "painted_at") - start);
        atMain.push_back(valueOf(child.output, "main_at") - start);
        loadStart.push_back(valueOf(child.output, "form_load_start") - start);
        loadEnd.push_back(valueOf(child.output, "form_load_end") - start);
    }
    printValue("runs", long(runs));
    printSpread("startup_ms", startup);
    printValue("main_at_ms", median(atMain));
    printValue("form_load_start_ms", median(loadStart));
    printValue("form_load_end_ms", median(loadEnd));
    return 0;
}
