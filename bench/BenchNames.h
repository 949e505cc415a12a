#pragma once

// What the look-up benchmarks share: their arguments, and the names they
// serve with the addresses their dnsmasq gives them.

#include <QList>
#include <QString>
#include <QStringList>

namespace kestrix::bench {

// "[names=1000] [in-flight...=1 32]"
struct Arguments
{
    int count = 1000;
    QList<int> windows{1, 32};
};

inline Arguments parseArguments(const QStringList &args)
{
    Arguments parsed;
    if (!args.isEmpty())
        parsed.count = args[0].toInt();
    if (args.size() > 1) {
        parsed.windows.clear();
        for (const QString &arg : args.mid(1))
            parsed.windows.append(arg.toInt());
    }
    return parsed;
}

inline QString serverName(int i)
{
    return QStringLiteral("host%1.bench.example.org").arg(i);
}

// A distinct address for each of up to 16 million servers.
inline QString serverAddress(int i)
{
    return QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 255).arg(i & 255);
}

} // namespace kestrix::bench
