// Kills a process that saves the hosts table (or the settings file) over and
// over at random moments, and checks after every kill that each file it
// writes is wholly one of the versions it could have written: a save that
// dies half-way must leave the old file, never an empty or partial one.
// Leftover temporary files are counted and reported, not failed on.

#include "CrashContent.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace kestrix {
namespace {

using namespace std::chrono;

// Up to 200 kills a mode, for as long as 40 seconds allow: a sanitizer build
// or a busy machine saves several times slower, and gets fewer kills, but
// never fewer than 50, which still land in every step of the two saves.
constexpr int kKills = 200;
constexpr int kMinKills = 50;
constexpr seconds kKillTime{40};
// Long enough for a sanitizer build to make its two million-entry tables.
constexpr int kTimeoutMs = 180000;

struct Known
{
    std::string label;
    QByteArray bytes;
};

// What a mode saves: the file, its backup if the save makes one, and every
// whole content either may hold.
struct Mode
{
    std::string name;
    QString file;
    QString backup;
    QByteArray initial;
    std::vector<Known> known;
};

Mode modeNamed(const std::string &name)
{
    if (name == "hosts") {
        return {name,
                QStringLiteral("hosts"),
                QStringLiteral("hosts.bak"),
                crash::initialHosts(),
                {{"initial", crash::initialHosts()}, {"A", crash::hostsText(0)}, {"B", crash::hostsText(1)}}};
    }
    return {name,
            crash::kSettingsFile,
            {},
            crash::initialSettings(),
            {{"initial", crash::initialSettings()},
             {"A", crash::settingsText(0)},
             {"B", crash::settingsText(1)}}};
}

// The save loop, its stdin and stdout on pipes; it forks the workers that
// are killed.
class SaveLoop
{
public:
    SaveLoop(const std::string &mode, const QString &dir)
    {
        // A save loop that died must fail the test, not end it with SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const QByteArray dirArg = QFile::encodeName(dir);
        char *argv[] = {const_cast<char *>(KESTRIX_SAVE_LOOP), const_cast<char *>(mode.c_str()),
                        const_cast<char *>(dirArg.constData()), nullptr};
        if (posix_spawn(&m_pid, KESTRIX_SAVE_LOOP, &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
    }
    ~SaveLoop()
    {
        // Its workers die with it.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_in);
        ::close(m_out);
    }
    SaveLoop(const SaveLoop &) = delete;
    SaveLoop &operator=(const SaveLoop &) = delete;

    bool built(int timeoutMs)
    {
        return m_pid > 0 && waitUntil([this] { return m_built; }, timeoutMs);
    }

    // Starts a worker; true once it is about to save for the first time.
    bool startWorker(int timeoutMs)
    {
        m_worker = -1;
        m_ready = false;
        m_status.reset();
        m_saveMicros.clear();
        return ::write(m_in, "go\n", 3) == 3 &&
               waitUntil([this] { return m_worker > 0 && m_ready; }, timeoutMs);
    }

    bool waitForSaves(int saves, int timeoutMs)
    {
        return waitUntil([&] { return int(m_saveMicros.size()) >= saves; }, timeoutMs);
    }

    // SIGKILL, and the wait status once it is dead (or nothing when it is not
    // reported in time). Every line the worker wrote has been read by then.
    std::optional<int> killWorker(int timeoutMs)
    {
        ::kill(m_worker, SIGKILL);
        waitUntil([this] { return m_status.has_value(); }, timeoutMs);
        return m_status;
    }

    // How long each of the worker's finished saves took, in microseconds.
    const std::vector<long long> &saveMicros() const { return m_saveMicros; }

private:
    template <typename Done> bool waitUntil(Done done, int timeoutMs)
    {
        const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
        while (!done()) {
            const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
            if (left <= 0 || !readSome(int(left)))
                return false;
        }
        return true;
    }

    // Reads what there is and takes in the whole lines; false at the end of
    // the output or on timeout.
    bool readSome(int timeoutMs)
    {
        pollfd p{m_out, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return false;
        char chunk[4096];
        const ssize_t n = ::read(m_out, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        m_pending.append(chunk, n);
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            const QByteArray value = line.mid(line.indexOf(' ') + 1);
            if (line == "built")
                m_built = true;
            else if (line == "ready")
                m_ready = true;
            else if (line.startsWith("worker "))
                m_worker = pid_t(value.toInt());
            else if (line.startsWith("saved "))
                m_saveMicros.push_back(value.toLongLong());
            else if (line.startsWith("ended "))
                m_status = value.toInt();
        }
        return true;
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    QByteArray m_pending;
    bool m_built = false;
    pid_t m_worker = -1;
    bool m_ready = false;
    std::optional<int> m_status;
    std::vector<long long> m_saveMicros;
};

// The label of the known content the file holds, "none" when it is not
// there; otherwise an empty label and what the file holds instead.
struct Found
{
    std::string label;
    std::string problem;
};

Found identify(const QString &path, const std::vector<Known> &known)
{
    QFile file(path);
    if (!file.exists())
        return {"none", {}};
    if (!file.open(QIODevice::ReadOnly))
        return {{}, "unreadable: " + file.errorString().toStdString()};
    // Mapped rather than read: the hosts file is tens of megabytes, four
    // hundred times over.
    const qsizetype size = file.size();
    const uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    if (size > 0 && !mapped)
        return {{}, "unmappable: " + file.errorString().toStdString()};
    const QByteArrayView bytes(mapped, size);
    qsizetype longestPrefix = 0;
    std::string nearest;
    for (const Known &k : known) {
        if (bytes == k.bytes)
            return {k.label, {}};
        const qsizetype n = std::min(bytes.size(), k.bytes.size());
        const auto mismatch = std::mismatch(bytes.begin(), bytes.begin() + n, k.bytes.begin());
        const qsizetype same = mismatch.first - bytes.begin();
        if (same >= longestPrefix) {
            longestPrefix = same;
            nearest = k.label;
        }
    }
    return {{},
            std::to_string(size) + " bytes, the first " + std::to_string(longestPrefix) + " as in " +
                nearest};
}

// Empties the directory and puts the initial file back for the next worker.
void resetDirectory(const QString &dir, const Mode &mode)
{
    QDir d(dir);
    for (const QString &name : d.entryList(QDir::Files | QDir::Hidden | QDir::System))
        ASSERT_TRUE(d.remove(name)) << name.toStdString();
    test::writeFile(d.filePath(mode.file), mode.initial);
}

struct Tally
{
    std::map<std::string, int> states;
    std::map<std::string, int> leftovers;
    int failures = 0;
};

// Appends "name=label" to a directory's state, BROKEN for a file that is no
// known content. Built by appending only: putting a literal in front of a
// string (" " + name) inserts at its start, and GCC 12 at -O3 warns that
// copy may overlap (-Wrestrict).
void appendFileState(std::string &state, const QString &name, const Found &found)
{
    state += name.toStdString();
    state += '=';
    state += found.label.empty() ? std::string_view("BROKEN") : std::string_view(found.label);
}

// Checks the directory a killed worker left. Files that are not wholly a
// known content fail the test; temporary dot-files are only counted.
void checkDirectory(const QString &dir, const Mode &mode, const std::string &when, Tally &tally)
{
    const Found file = identify(QDir(dir).filePath(mode.file), mode.known);
    std::string state;
    appendFileState(state, mode.file, file);
    if (file.label.empty() || file.label == "none") {
        ++tally.failures;
        ADD_FAILURE() << when << ": " << mode.file.toStdString() << " is "
                      << (file.label.empty() ? file.problem : "missing");
    }
    if (!mode.backup.isEmpty()) {
        const Found backup = identify(QDir(dir).filePath(mode.backup), mode.known);
        state += ' ';
        appendFileState(state, mode.backup, backup);
        if (backup.label.empty()) {
            ++tally.failures;
            ADD_FAILURE() << when << ": " << mode.backup.toStdString() << " is " << backup.problem;
        }
    }
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name == mode.file || name == mode.backup)
            continue;
        if (!name.startsWith(u'.')) {
            ++tally.failures;
            ADD_FAILURE() << when << ": unexpected file " << name.toStdString();
            continue;
        }
        // ".hosts.bak.XXXXXX" before ".hosts.XXXXXX", which it also begins with.
        const QString kind = !mode.backup.isEmpty() && name.startsWith(u'.' + mode.backup + u'.')
                                 ? u'.' + mode.backup + u'.'
                                 : u'.' + mode.file + u'.';
        if (!name.startsWith(kind)) {
            ++tally.failures;
            ADD_FAILURE() << when << ": unexpected file " << name.toStdString();
            continue;
        }
        const std::string pattern = kind.toStdString() + '*';
        ++tally.leftovers[pattern];
        state += " +";
        state += pattern;
    }
    ++tally.states[state];
}

class KillDuringSave : public ::testing::TestWithParam<std::string>
{
};

TEST_P(KillDuringSave, LeavesOnlyWholeFiles)
{
    const auto testStart = steady_clock::now();
    const Mode mode = modeNamed(GetParam());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    std::random_device device;
    const char *seedText = std::getenv("KESTRIX_CRASH_SEED");
    const unsigned long long seed = seedText ? std::strtoull(seedText, nullptr, 10) : device();
    std::mt19937_64 random(seed);

    SaveLoop saver(mode.name, dir.path());
    ASSERT_TRUE(saver.built(kTimeoutMs)) << "the save loop never took commands";

    // Three workers are let run two saves each, to learn how long two saves
    // take here (the longest of the three); they are killed and checked like
    // the others.
    Tally tally;
    long long windowMicros = 0;
    for (int run = 0; run < 3; ++run) {
        resetDirectory(dir.path(), mode);
        ASSERT_TRUE(saver.startWorker(kTimeoutMs));
        ASSERT_TRUE(saver.waitForSaves(2, kTimeoutMs)) << "the save loop did not get through two saves";
        windowMicros = std::max(windowMicros, saver.saveMicros()[0] + saver.saveMicros()[1]);
        ASSERT_NE(saver.killWorker(kTimeoutMs), std::nullopt);
        checkDirectory(dir.path(), mode, "a timing run", tally);
    }
    tally = {};

    // Each worker starts on the initial file. Its first save backs that up and
    // writes version A; its second backs A up and writes B. Over the two
    // saves, the kills land in every step: the backup copy, the new file's
    // write, its rename and the directory sync. Saves slow down with what
    // else the machine does, so the window grows with any worker whose two
    // saves took longer. It never shrinks: a short window would end each
    // worker before its first save, and never learn otherwise.
    const long long firstWindowMicros = windowMicros;
    std::map<int, int> savesDone;
    const auto killStart = steady_clock::now();
    int kill = 0;
    for (; kill < kKills && tally.failures < 3 &&
           (kill < kMinKills || steady_clock::now() - killStart < kKillTime);
         ++kill) {
        resetDirectory(dir.path(), mode);
        ASSERT_TRUE(saver.startWorker(kTimeoutMs)) << "no worker got ready";
        const long long delay = std::uniform_int_distribution<long long>(0, windowMicros)(random);
        std::this_thread::sleep_for(microseconds(delay));
        const std::optional<int> status = saver.killWorker(kTimeoutMs);
        ASSERT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL)
            << "the worker ended by itself (status " << status.value_or(-1) << ")";
        const int saves = int(saver.saveMicros().size());
        ++savesDone[saves];
        if (saves >= 2)
            windowMicros = std::max(windowMicros, saver.saveMicros()[0] + saver.saveMicros()[1]);
        checkDirectory(dir.path(), mode,
                       "kill " + std::to_string(kill) + ", " + std::to_string(delay) + " us after ready, " +
                           std::to_string(saves) + " saves finished",
                       tally);
    }

    const auto seconds = duration_cast<milliseconds>(steady_clock::now() - testStart).count() / 1000.0;
    std::printf("[ crash    ] %s: %d kills, seed %llu (KESTRIX_CRASH_SEED), %.1f s in all; kills within "
                "%.1f ms at first, %.1f ms at last\n",
                mode.name.c_str(), kill, seed, seconds, firstWindowMicros / 1000.0, windowMicros / 1000.0);
    for (const auto &[saves, count] : savesDone)
        std::printf("[ crash    ]   killed after %d finished saves: %d\n", saves, count);
    for (const auto &[state, count] : tally.states)
        std::printf("[ crash    ]   %-56s %d\n", state.c_str(), count);
    for (const auto &[kind, count] : tally.leftovers)
        std::printf("[ crash    ]   leftover %-47s %d\n", kind.c_str(), count);
    if (tally.leftovers.empty())
        std::printf("[ crash    ]   no leftover temporary files\n");
    std::fflush(stdout);
    EXPECT_EQ(tally.failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, KillDuringSave, ::testing::Values("hosts", "settings"),
                         [](const auto &info) { return info.param; });

} // namespace
} // namespace kestrix
