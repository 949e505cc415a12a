// Runs one command and tells how long it took and how much memory it held:
// the same yardstick for Kestrix's benchmarks and for the programs we set
// beside them (sort, adnshost), without the noise a shell's `time` adds.
//
//   bench_measure [--out FILE] CMD ARGS...
//
// Prints "wall_ms X.X" and "maxrss_kb N" to stderr, or to FILE, and exits
// with the command's status (128 + signal when a signal ended it).

#include "BenchSupport.h"

#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

using namespace kestrix::bench;

int main(int argc, char *argv[])
{
    int first = 1;
    std::string outPath;
    if (first + 1 < argc && std::strcmp(argv[first], "--out") == 0) {
        outPath = argv[first + 1];
        first += 2;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: bench_measure [--out FILE] CMD ARGS...\n");
        return 2;
    }

    // Opened before the start so that a bad path costs no run.
    FILE *out = stderr;
    if (!outPath.empty()) {
        out = std::fopen(outPath.c_str(), "w");
        if (!out) {
            std::fprintf(stderr, "bench_measure: %s: %s\n", outPath.c_str(), std::strerror(errno));
            return 2;
        }
    }

    QStringList args;
    for (int i = first + 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const ChildRun run = runChild(QString::fromLocal8Bit(argv[first]), args, {}, ChildOutput::PassOn);
    if (!run.started) {
        std::fprintf(stderr, "bench_measure: %s: cannot be started\n", argv[first]);
        return 127;
    }
    std::fprintf(out, "wall_ms %.1f\nmaxrss_kb %ld\n", run.wallMs, run.peakKb);
    if (out != stderr)
        std::fclose(out);
    return run.status;
}
