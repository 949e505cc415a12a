// Runs one look-up pass on the real main window (offscreen) against the name
// servers given, and prints its figures as "key value" lines:
//
//   bench_lookup_pass verify|bookmarks|names HOSTS DNSSERVERS [in-flight] [--repeat]
//
// HOSTS holds the "address name" lines the name server serves. "verify"
// starts with that file as the hosts file and runs Verify All: every name
// should be found at the address it has. "bookmarks" scans a bookmark file
// holding one address for each name, into an empty hosts file: every name
// should be added. "names" runs the same look-up pass with nothing to show:
// the resolver and the pipeline alone, as a command-line resolver works. A
// name the server knows that comes out "not found" is a failure of the pass.
//
// Besides the pass's wall time and the processor time it took, it prints
// the longest the event loop went without a turn while the pass ran, and how
// many queries the resolver had to send again.
//
// With --repeat, "verify" then opens the report window, closes it, and runs
// Verify All again in the same window: the repeat's figures follow as
// repeat_wall_ms, repeat_cpu_ms, repeat_not_found and repeat_retries. The report then holds
// every name twice, and its window has followed the second pass.

#include "BenchWindow.h"
#include "base/maintain/LookupPipeline.h"
#include "base/maintain/ReportData.h"
#include "base/resolve/AresResolver.h"
#include "gui/maintain/frmReport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>
#include <utility>

using namespace kestrix;

namespace {

// The longest gap between two turns of the event loop while it runs, less
// the interval of the timer that measures it.
class StallWatch : public QObject
{
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kIntervalMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 at = m_clock.nsecsElapsed();
            if (at - m_last > m_longest) {
                m_longest = at - m_last;
                m_longestAt = at;
            }
            m_last = at;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double longestMs() const { return std::max(0.0, double(m_longest) / 1e6 - kIntervalMs); }
    // When, since the start, the longest stall ended.
    double longestAtMs() const { return double(m_longestAt) / 1e6; }

private:
    static constexpr int kIntervalMs = 2;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_longestAt = 0;
};

// Processor time of the whole process so far, user and system, in ms.
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void printFigures(double ms, qsizetype names, qsizetype notFound, qint64 retries, const StallWatch &stalls)
{
    printf("wall_ms %.1f\n", ms);
    printf("names %lld\n", static_cast<long long>(names));
    printf("not_found %lld\n", static_cast<long long>(notFound));
    printf("retries %lld\n", static_cast<long long>(retries));
    printf("stall_ms %.1f\n", stalls.longestMs());
    printf("stall_at_ms %.1f\n", stalls.longestAtMs());
}

int resolveNames(const QStringList &names, const QString &servers, int window)
{
    QString error;
    auto resolver = AresResolver::create(&error);
    if (!resolver || !resolver->setServers(servers, &error)) {
        fprintf(stderr, "resolver: %s\n", qPrintable(error));
        return 1;
    }
    LookupPipeline pipeline(*resolver);
    qsizetype notFound = 0;
    bool done = false;
    LookupPipeline::Steps steps;
    steps.nameOf = [&](qsizetype i) { return names[i]; };
    steps.starting = [](qsizetype) {};
    steps.apply = [&](qsizetype, const LookupAnswer &answer) { notFound += answer.text.isEmpty() ? 1 : 0; };
    steps.finished = [&](bool) { done = true; };
    StallWatch stalls;
    stalls.start();
    const double cpuBefore = cpuMs();
    QElapsedTimer clock;
    clock.start();
    pipeline.start(0, names.size(), window, std::move(steps));
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    printFigures(double(clock.nsecsElapsed()) / 1e6, names.size(), notFound, resolver->retries(), stalls);
    printf("cpu_ms %.1f\n", cpuMs() - cpuBefore);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool repeat = args.removeAll(QStringLiteral("--repeat")) > 0;
    const QStringList modes = {QStringLiteral("verify"), QStringLiteral("bookmarks"),
                               QStringLiteral("names")};
    if (args.size() < 3 || !modes.contains(args[0])) {
        fprintf(stderr,
                "usage: bench_lookup_pass verify|bookmarks|names HOSTS DNSSERVERS [in-flight] [--repeat]\n");
        return 2;
    }
    const bool verify = args[0] == u"verify";
    QFile served(args[1]);
    if (!served.open(QIODevice::ReadOnly)) {
        fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    const QByteArray hosts = served.readAll();
    qsizetype names = 0;
    QStringList nameList;
    QByteArray bookmarks = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    for (const QByteArray &line : hosts.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2 || fields[0].startsWith('#'))
            continue;
        ++names;
        nameList << QString::fromLatin1(fields[1]);
        bookmarks += "<DT><A HREF=\"http://" + fields[1] + "/\">" + fields[1] + "</A>\n";
    }
    bookmarks += "</DL><p>\n";

    if (args[0] == u"names")
        return resolveNames(nameList, args[2], args.size() > 3 ? args[3].toInt() : 1024);

    bench::WindowDirs dirs;
    dirs.enter();
    QByteArray settings = "[Options]\nDnsServers=" + args[2].toUtf8() + "\n";
    if (args.size() > 3)
        settings += "LookupsInFlight=" + args[3].toUtf8() + "\n";
    if (!dirs.writeHosts(verify ? hosts : QByteArray()) ||
        !dirs.writeProgramFile(QStringLiteral("bookmarks.html"), bookmarks) ||
        !dirs.writeProgramFile(QStringLiteral("Kestrix.ini"), settings)) {
        fprintf(stderr, "cannot write the test files\n");
        return 1;
    }

    bench::FakeMachine machine;
    AresResolver *resolver = nullptr;
    const auto createResolver = [&resolver](QString *error) -> std::unique_ptr<Resolver> {
        auto made = AresResolver::create(error);
        resolver = made.get();
        return made;
    };
    frmMain main(machine.services(nullptr, createResolver));
    if (!main.Form_Load())
        return 1;
    main.show();
    QCoreApplication::processEvents();

    // One pass from the click to the window's unlocking: its wall and processor time.
    const auto runPass = [&] {
        machine.prompter.script(MsgAnswer::Yes);
        const double cpuBefore = cpuMs();
        QElapsedTimer clock;
        clock.start();
        if (verify) {
            main.findChild<QPushButton *>("cmdVerifyAll")->click();
        } else {
            main.findChild<QLineEdit *>("txtNetscape")
                ->setText(dirs.program.filePath(QStringLiteral("bookmarks.html")));
            main.findChild<QPushButton *>("cmdScanBookmarks")->click();
        }
        while (!main.isEnabled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return std::pair{double(clock.nsecsElapsed()) / 1e6, cpuMs() - cpuBefore};
    };

    StallWatch stalls;
    stalls.start();
    const auto [ms, cpu] = runPass();
    const ReportData &report = main.report();
    const qint64 notFound = verify ? report.intTotNotFound() : names - (main.hostTable().count());
    const qint64 retries = resolver ? resolver->retries() : -1;
    printFigures(ms, names, notFound, retries, stalls);
    printf("cpu_ms %.1f\n", cpu);

    if (verify && repeat) {
        frmReport *window = main.reportWindow();
        window->show();
        QCoreApplication::processEvents();
        window->hide();
        const auto [again, againCpu] = runPass();
        printf("repeat_wall_ms %.1f\n", again);
        printf("repeat_cpu_ms %.1f\n", againCpu);
        printf("repeat_not_found %lld\n", static_cast<long long>(report.intTotNotFound() - notFound));
        printf("repeat_retries %lld\n",
               static_cast<long long>(resolver ? resolver->retries() - retries : -1));
    }
    return 0;
}
