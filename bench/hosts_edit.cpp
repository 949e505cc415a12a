// Times the two edits whose cost grows with the table: adding one server to
// a large table while the main window shows the list, and saving a table
// with its backup and the safe replace of the hosts file.
//
//   bench_hosts_edit ADD_FILE SAVE_FILE [adds=21] [saves=21]
//
// The add runs on the real main window (offscreen) loaded from ADD_FILE,
// with the server list on screen: the table's add, as the add command makes
// it once a name is found, and everything the window does in answer, until
// the list has painted again. The save is HostsFile::save of a table loaded
// from SAVE_FILE into a temporary directory that holds a copy of the file,
// so each save makes a real backup. Both are timed many times in one
// process, since the add needs a window loaded with the large file first.
// Prints add_ms and save_ms, each a median with its quartiles and extremes
// (KEY_q1, KEY_q3, KEY_min, KEY_max), the runs of each (adds, saves), and
// hosts_text_ms (the text alone).

#include "BenchSupport.h"
#include "BenchWindow.h"
#include "base/hostsdb/HostsFile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListView>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace kestrix;
using namespace kestrix::bench;

namespace {

bool measureAdds(const QString &file, int adds)
{
    WindowDirs dirs;
    if (!dirs.linkHosts(file) ||
        !dirs.writeProgramFile(QStringLiteral("Kestrix.ini"), "[Options]\nDnsServers=127.0.0.1:53\n"))
        return false;
    const QString oldDir = QDir::currentPath();
    dirs.enter();

    FakeMachine machine;
    frmMain window(machine.services());
    if (!window.Form_Load())
        return false;
    window.findChild<QTabWidget *>("SSTab1")->setCurrentIndex(1);
    PaintWatcher painted(window.findChild<QListView *>("lstDns")->viewport());
    window.show();
    if (!painted.waitPast(0))
        return false;
    const qsizetype before = window.hostTable().count();

    std::vector<double> times;
    int unpainted = 0;
    for (int i = 0; i < adds; ++i) {
        // New names fall all over the list, from its top to its bottom.
        const QString name =
            QStringLiteral("%1new-server-%2.example.com").arg(QChar(u'a' + (i * 7) % 26)).arg(i);
        const QString address = QStringLiteral("198.51.100.%1").arg(i + 1);
        const int seen = painted.paints;
        const double start = nowMs();
        window.hostTable().add(name, address);
        if (!painted.waitPast(seen, 2000))
            ++unpainted;
        times.push_back(nowMs() - start);
    }
    if (window.hostTable().count() != before + adds)
        return false;
    printValue("add_entries", long(before));
    printValue("adds", long(adds));
    printSpread("add_ms", times);
    if (unpainted)
        printValue("add_unpainted", long(unpainted));
    QDir::setCurrent(oldDir);
    return true;
}

bool measureSaves(const QString &file, int saves)
{
    QTemporaryDir dir;
    if (!QFile::copy(file, dir.filePath(QStringLiteral("hosts"))))
        return false;
    HostTable table;
    HostsFile::LoadResult loaded = HostsFile::load(dir.path());
    if (!loaded.found || !loaded.read)
        return false;
    table.reset(std::move(loaded.content));

    // The text a save writes when the file is as it was loaded: the file's
    // own lines, checked against the table.
    const double textStart = nowMs();
    const QByteArray text = HostsEdit::edit(table, table.fileText()).text;
    const double textMs = nowMs() - textStart;

    std::vector<double> times;
    for (int i = 0; i < saves; ++i) {
        const double start = nowMs();
        const HostsFile::SaveResult saved = HostsFile::save(dir.path(), table);
        times.push_back(nowMs() - start);
        if (!saved) {
            std::fprintf(stderr, "save failed: %s\n", qPrintable(saved.result.reason));
            return false;
        }
    }
    printValue("save_entries", long(table.count()));
    printValue("save_kb", long(text.size() / 1024));
    printValue("saves", long(saves));
    printSpread("save_ms", times);
    printValue("hosts_text_ms", textMs);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ADD_FILE SAVE_FILE [adds=21] [saves=21]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString addFile = QString::fromLocal8Bit(argv[1]);
    const QString saveFile = QString::fromLocal8Bit(argv[2]);
    const int adds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 21;
    const int saves = argc > 4 ? std::max(1, std::atoi(argv[4])) : 21;
    if (!measureAdds(addFile, adds)) {
        std::fprintf(stderr, "the add run failed\n");
        return 1;
    }
    if (!measureSaves(saveFile, saves)) {
        std::fprintf(stderr, "the save run failed\n");
        return 1;
    }
    return 0;
}
