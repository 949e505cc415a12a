// Loads a hosts file into the host table with a list view attached as the
// main window's server list is (the same view class, uniform item sizes,
// shown on the offscreen platform) and times it until the view has painted
// the loaded table. Each run is a process of its own, so that its peak memory
// is the load's alone; `LC_ALL=C sort -f -k2,2` of the same file is the
// yardstick.
//
//   bench_hosts_load FILE [runs=21]
//
// The load and sort take turns in one loop, each run a pair of the two whose
// order swaps every run, and the ratio is taken pair by pair: what else the
// machine does at a moment weighs on both sides of a pair, and neither side
// always comes first, after the other has warmed or cooled the caches.
//
// Prints the runs and, for each figure, its median with quartiles and
// extremes (KEY, KEY_q1, KEY_q3, KEY_min, KEY_max): load_ms, load_peak_kb
// (growth of the peak resident memory over the load), sort_ms, time_ratio
// (load / sort) and memory_ratio (load_peak_kb / the file's size); medians
// only of read_ms, reset_ms and view_ms (the load's parts), process_peak_kb
// and sort_peak_kb.

#include "BenchSupport.h"
#include "base/hostsdb/HostTable.h"
#include "base/hostsdb/HostsFile.h"
#include "gui/widgets/UniformListView.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fstream>

using namespace kestrix;
using namespace kestrix::bench;

namespace {

// One load, in a fresh process.
int measureOnce(int argc, char *argv[], const QString &file)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!QFile::link(QFileInfo(file).absoluteFilePath(), dir.filePath(QStringLiteral("hosts")))) {
        std::fprintf(stderr, "cannot link %s\n", qPrintable(file));
        return 1;
    }

    HostTable table;
    UniformListView view;
    view.setModel(&table);
    view.setUniformItemSizes(true);
    view.setSelectionMode(QAbstractItemView::MultiSelection);
    view.resize(217, 170); // lstDns's size at 96 dpi
    PaintWatcher painted(view.viewport());
    view.show();
    if (!painted.waitPast(0))
        return 1;

    const long peakBefore = peakRssKb();
    const double start = nowMs();
    HostsFile::LoadResult loaded = HostsFile::load(dir.path());
    const double read = nowMs();
    if (!loaded.found || !loaded.read)
        return 1;
    table.reset(std::move(loaded.content));
    const double sorted = nowMs();
    const int seen = painted.paints;
    if (!painted.waitPast(seen))
        return 1;
    const double end = nowMs();
    const long peakAfter = peakRssKb();

    printValue("entries", long(table.count()));
    printValue("load_ms", end - start);
    printValue("read_ms", read - start);
    printValue("reset_ms", sorted - read);
    printValue("view_ms", end - sorted);
    printValue("load_peak_kb", peakAfter - peakBefore);
    printValue("process_peak_kb", peakAfter);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 3 && std::string_view(argv[1]) == "--once") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return measureOnce(argc, argv, QString::fromLocal8Bit(argv[2]));
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [runs=21]\n", argv[0]);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
    const QString self = QString::fromLocal8Bit(argv[0]);
    const double fileKb = double(QFileInfo(file).size()) / 1024;

    // Both sides read the file from the page cache.
    {
        std::ifstream warm(argv[1], std::ios::binary);
        std::vector<char> buffer(1 << 20);
        while (warm.read(buffer.data(), std::streamsize(buffer.size())) || warm.gcount() > 0) {
        }
    }

    std::vector<double> load, read, reset, view, loadPeak, processPeak, sortMs, sortPeak, timeRatio,
        memoryRatio;
    double entries = 0;
    for (int r = 0; r < runs; ++r) {
        const auto runOurs = [&] { return runChild(self, {QStringLiteral("--once"), file}); };
        const auto runSort = [&] {
            return runChild(QStringLiteral("sort"), {QStringLiteral("-f"), QStringLiteral("-k2,2"), file},
                            {QStringLiteral("LC_ALL=C")}, ChildOutput::Discard);
        };
        ChildRun ours, sort;
        if (r % 2 == 0) {
            ours = runOurs();
            sort = runSort();
        } else {
            sort = runSort();
            ours = runOurs();
        }
        if (!ours.ok || !sort.ok) {
            std::fprintf(stderr, "a run failed\n%s", ours.output.constData());
            return 1;
        }
        entries = valueOf(ours.output, "entries");
        load.push_back(valueOf(ours.output, "load_ms"));
        read.push_back(valueOf(ours.output, "read_ms"));
        reset.push_back(valueOf(ours.output, "reset_ms"));
        view.push_back(valueOf(ours.output, "view_ms"));
        loadPeak.push_back(valueOf(ours.output, "load_peak_kb"));
        processPeak.push_back(valueOf(ours.output, "process_peak_kb"));
        sortMs.push_back(sort.wallMs);
        sortPeak.push_back(double(sort.peakKb));
        timeRatio.push_back(load.back() / sort.wallMs);
        memoryRatio.push_back(loadPeak.back() / fileKb);
    }

    printValue("entries", long(entries));
    printValue("file_kb", long(fileKb));
    printValue("runs", long(runs));
    printSpread("load_ms", load);
    printValue("read_ms", median(read));
    printValue("reset_ms", median(reset));
    printValue("view_ms", median(view));
    printSpread("load_peak_kb", loadPeak, 0);
    printValue("process_peak_kb", long(median(processPeak)));
    printSpread("sort_ms", sortMs);
    printValue("sort_peak_kb", long(median(sortPeak)));
    printSpread("time_ratio", timeRatio, 3);
    printSpread("memory_ratio", memoryRatio, 3);
    return 0;
}
