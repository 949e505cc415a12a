/*
 * Implements the shared benchmark helpers: the median, quartiles and extremes of a set of runs,
 * the process's own peak memory, and running a child program to its end while timing it. runChild
 * captures what the child prints, and valueOf then reads its "key value" lines, so a parent
 * benchmark can spawn itself or another program and collect its figures by key.
 */
#include "BenchSupport.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char **environ;

namespace kestrix::bench {

Spread spreadOf(std::vector<double> values)
{
    Spread spread;
    // Empty input leaves every figure at zero.
    if (values.empty())
        return spread;
    std::sort(values.begin(), values.end());
    // Interpolates linearly between neighbouring sorted runs; for {1,2,3,4}, 0.25 gives position
    // 0.75 and so 1.75, and 0.5 gives 2.5. Fraction 1, or a single run, returns the last value.
    const auto at = [&values](double fraction) {
        const double position = fraction * double(values.size() - 1);
        const size_t below = size_t(position);
        if (below + 1 >= values.size())
            return values.back();
        return values[below] + (position - double(below)) * (values[below + 1] - values[below]);
    };
    spread.median = at(0.5);
    spread.q1 = at(0.25);
    spread.q3 = at(0.75);
    spread.min = values.front();
    spread.max = values.back();
    return spread;
}

void printSpread(const char *key, const std::vector<double> &values, int decimals)
{
    const Spread spread = spreadOf(values);
    const std::pair<const char *, double> lines[] = {{"", spread.median},
                                                     {"_q1", spread.q1},
                                                     {"_q3", spread.q3},
                                                     {"_min", spread.min},
                                                     {"_max", spread.max}};
    for (const auto &[suffix, value] : lines)
        std::printf("%s%s %.*f\n", key, suffix, decimals, value);
}

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

ChildRun runChild(const QString &program, const QStringList &args, const QStringList &extraEnv,
                  ChildOutput output)
{
    const bool keepOutput = output == ChildOutput::Keep;
    ChildRun run;
    // argv points into these buffers, so they must outlive the spawn; all the buffers are pushed
    // before any pointer is taken, so no reallocation can move them.
    std::vector<QByteArray> argBytes{QFile::encodeName(program)};
    for (const QString &arg : args)
        argBytes.push_back(arg.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &arg : argBytes)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> envBytes;
    // The child inherits our whole environment, with extraEnv appended after it.
    for (char **e = environ; *e; ++e)
        envBytes.emplace_back(*e);
    for (const QString &e : extraEnv)
        envBytes.push_back(e.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (keepOutput) {
        // O_CLOEXEC keeps the read end out of the child, while dup2 gives the child a stdout
        // without it. If the pipe cannot be made, the result reports started as false.
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            return run;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    } else if (output == ChildOutput::Discard) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }

    const double start = nowMs();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must close, or the read below would never see end of file.
    if (keepOutput)
        ::close(pipeFds[1]);
    if (spawned != 0) {
        if (keepOutput)
            ::close(pipeFds[0]);
        return run;
    }
    run.started = true;
    if (keepOutput) {
        char buffer[4096];
        for (;;) {
            // Draining before waiting keeps a child with much output from blocking on a full pipe.
            // The loop retries interrupted reads and stops at end of file or an error.
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            run.output.append(buffer, n);
        }
        ::close(pipeFds[0]);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.wallMs = nowMs() - start;
    run.peakKb = usage.ru_maxrss;
    // A child killed by signal 9, for example, reports 137.
    run.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    run.ok = run.status == 0;
    return run;
}

double valueOf(const QByteArray &output, const char *key)
{
    // The trailing space keeps "load_ms" from matching "load_ms_q1". The first matching line wins,
    // and a missing key gives -1.
    const QByteArray wanted = QByteArray(key) + ' ';
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).toDouble();
    }
    return -1;
}

} // namespace kestrix::bench
