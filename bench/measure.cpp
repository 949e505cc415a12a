// Runs one command and tells how long it took and how much memory it held:
// the same yardstick for Kestrix's benchmarks and for the programs we set
// beside them (sort, adnshost), without the noise a shell's `time` adds.
//
//   bench_measure [--out FILE] [--quiet] CMD ARGS...
//
// Prints "wall_ms X.X" and "maxrss_kb N" to stderr, or to FILE, and exits
// with the command's status (128 + signal when a signal ended it).

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

double nowMs()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

int usage()
{
    fprintf(stderr, "usage: bench_measure [--out FILE] [--quiet] CMD ARGS...\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    std::string outPath;
    bool quiet = false;
    int first = 1;
    while (first < argc && argv[first][0] == '-') {
        const std::string option = argv[first];
        if (option == "--") {
            ++first;
            break;
        }
        if (option == "--out" && first + 1 < argc) {
            outPath = argv[first + 1];
            first += 2;
        } else if (option == "--quiet") {
            quiet = true;
            ++first;
        } else {
            return usage();
        }
    }
    if (first >= argc)
        return usage();

    // Opened before the start so that a bad path costs no run.
    FILE *out = stderr;
    if (!outPath.empty()) {
        out = fopen(outPath.c_str(), "w");
        if (!out) {
            fprintf(stderr, "bench_measure: %s: %s\n", outPath.c_str(), strerror(errno));
            return 2;
        }
    }

    const double start = nowMs();
    const pid_t child = fork();
    if (child < 0) {
        fprintf(stderr, "bench_measure: fork: %s\n", strerror(errno));
        return 2;
    }
    if (child == 0) {
        if (out != stderr)
            fclose(out);
        if (quiet) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            close(null);
        }
        execvp(argv[first], argv + first);
        fprintf(stderr, "bench_measure: %s: %s\n", argv[first], strerror(errno));
        _exit(127);
    }

    int status = 0;
    rusage spent = {};
    while (wait4(child, &status, 0, &spent) < 0) {
        if (errno != EINTR) {
            fprintf(stderr, "bench_measure: wait4: %s\n", strerror(errno));
            return 2;
        }
    }
    const double wallMs = nowMs() - start;

    fprintf(out, "wall_ms %.1f\nmaxrss_kb %ld\n", wallMs, spent.ru_maxrss);
    if (out != stderr)
        fclose(out);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
