// Resolves the same names with 1 look-up in flight and with many, against a
// dnsmasq of its own on 127.0.0.1, and prints the wall time of each pass.
//
//   bench_resolve_inflight [names=1000] [in-flight...=1 32]

#include "BenchNames.h"
#include "resolve/AresResolver.h"
#include "support/DnsServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace kestrix;

namespace {

// Keeps up to `window` look-ups in flight until every name has its answer.
qint64 resolveAll(Resolver &resolver, const QStringList &names, int window, int *found)
{
    QElapsedTimer clock;
    clock.start();
    qsizetype next = 0;
    qsizetype done = 0;
    *found = 0;
    QEventLoop loop;
    std::function<void()> startOne = [&] {
        const QString name = names[next++];
        resolver.GetIPByHost(name, nullptr, [&](const LookupAnswer &answer) {
            if (!answer.text.isEmpty())
                ++*found;
            if (++done == names.size())
                loop.quit();
            else if (next < names.size())
                startOne();
        });
    };
    while (next < names.size() && next < window)
        startOne();
    loop.exec();
    return clock.elapsed();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const auto [count, windows] = bench::parseArguments(app.arguments().mid(1));

    QStringList config;
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString name = bench::serverName(i);
        config << QStringLiteral("address=/%1/%2").arg(name, bench::serverAddress(i));
        names << name;
    }
    config << QStringLiteral("address=/ready.example.org/192.0.2.254");
    test::DnsServer server(config);
    if (!server.isRunning()) {
        fprintf(stderr, "dnsmasq: %s\n", qPrintable(server.error()));
        return 1;
    }
    QString error;
    auto resolver = AresResolver::create(&error);
    if (!resolver || !resolver->setServers(server.serverList(), &error)) {
        fprintf(stderr, "resolver: %s\n", qPrintable(error));
        return 1;
    }

    printf("%-10s %8s %10s %8s\n", "in flight", "names", "wall ms", "found");
    for (const int window : windows) {
        int found = 0;
        const qint64 ms = resolveAll(*resolver, names, window, &found);
        printf("%-10d %8d %10lld %8d\n", window, count, static_cast<long long>(ms), found);
    }
    return 0;
}
