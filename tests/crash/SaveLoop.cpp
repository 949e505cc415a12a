// Builds what it saves once, then for each "go" line on stdin forks a worker
// that saves it into a directory over and over until it is killed: the
// hosts file text of a million entries with the real hosts file writer (the
// backup, then the safe replace), or one settings line with the real
// settings writer. Forking spares each worker the time it takes to build two
// million-entry texts.
//
// Prints "built" when it takes commands; for each worker "worker <pid>" and,
// once the worker has died, "ended <wait status>". A worker prints "ready"
// before its first save and "saved <microseconds>" after each one.

#include "CrashContent.h"
#include "base/hostsdb/HostsFile.h"
#include "base/platform/IniFile.h"

#include <QDir>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrix;

namespace {

// Flushed at once, so that the test sees each line the moment it is written.
void report(const char *format, long long value = 0)
{
    std::printf(format, value);
    std::fflush(stdout);
}

// Nothing must outlive the test: a worker saving forever with nobody to kill it
// would fill the disk's write queue for good.
void dieWithParent()
{
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(1);
}

[[noreturn]] void saveForever(const std::function<FileResult(int version)> &save)
{
    report("ready\n");
    for (int n = 0;; ++n) {
        const auto start = std::chrono::steady_clock::now();
        const FileResult result = save(n % 2);
        if (!result) {
            std::fprintf(stderr, "save_loop: save %d failed: %s\n", n, qPrintable(result.reason));
            ::_exit(1);
        }
        const auto took = std::chrono::steady_clock::now() - start;
        report("saved %lld\n", std::chrono::duration_cast<std::chrono::microseconds>(took).count());
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "hosts") != 0 && std::strcmp(argv[1], "settings") != 0)) {
        std::fprintf(stderr, "usage: save_loop hosts|settings DIRECTORY\n");
        return 2;
    }
    dieWithParent();
    const QString dir = QString::fromLocal8Bit(argv[2]);
    std::function<FileResult(int)> save;
    QByteArray texts[2];
    if (std::strcmp(argv[1], "settings") == 0) {
        const QString path = QDir(dir).filePath(crash::kSettingsFile);
        save = [path](int version) {
            return WriteIniString(crash::kSettingsSection, crash::kSettingsKey, crash::settingsValue(version),
                                  path);
        };
    } else {
        for (int version : {0, 1})
            texts[version] = crash::hostsText(version);
        save = [&](int version) { return HostsFile::write(dir, texts[version]).result; };
    }

    report("built\n");
    char command[16];
    while (std::fgets(command, sizeof command, stdin)) {
        const pid_t worker = ::fork();
        if (worker < 0) {
            std::perror("save_loop: fork");
            return 1;
        }
        if (worker == 0) {
            dieWithParent();
            saveForever(save);
        }
        report("worker %lld\n", worker);
        int status = 0;
        ::waitpid(worker, &status, 0);
        report("ended %lld\n", status);
    }
    return 0;
}
