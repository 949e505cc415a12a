/*
 * Builds the fixed contents the crash test saves and later recognises: a million-line hosts text
 * in two address versions, a short starting hosts file, and a settings text in which only one line
 * varies. settingsWith builds the same body of servers, options and recent files around whatever
 * line it is given, so initialSettings and settingsText differ only in that line.
 */
#include "CrashContent.h"

#include <cstdio>

namespace kestrix::crash {

namespace {

constexpr int kHosts = 1000000;
// Seven digits for every name, so that the number order is the sort order.
constexpr int kFirstHost = 1000000;

QByteArray settingsWith(const QByteArray &keyLine)
{
    QByteArray text = "; Kestrix settings\n[Servers]\n";
    for (int i = 0; i < 150; ++i)
        text += "Server" + QByteArray::number(i) + "=192.0.2." + QByteArray::number(i % 250) + "\n";
    text += "\n[Options]\nShowTray=1\n";
    text += keyLine + "\n";
    for (int i = 0; i < 200; ++i)
        text += "Option" + QByteArray::number(i) + "=value number " + QByteArray::number(i) + "\n";
    text += "\n[Recent]\n";
    for (int i = 0; i < 100; ++i)
        text += "File" + QByteArray::number(i) + "=/home/user/lists/list" + QByteArray::number(i) + ".txt\n";
    return text;
}

} // namespace

QByteArray hostsText(int version)
{
    QByteArray text;
    text.reserve(qsizetype(kHosts) * 40);
    char line[64];
    for (int i = 0; i < kHosts; ++i) {
        const int n =
            std::snprintf(line, sizeof line, "%s.%d.%d.%d host%d.example.org\n", version == 0 ? "10" : "172",
                          (i >> 16) & 255, (i >> 8) & 255, i & 255, kFirstHost + i);
        // snprintf returns the exact length it wrote, so only those bytes are appended and not the
        // rest of the 64-byte buffer.
        text.append(line, n);
    }
    return text;
}

QByteArray initialHosts()
{
    return "127.0.0.1 localhost\n::1 localhost ip6-localhost\n192.0.2.7 printer.example.org\n";
}

QString settingsValue(int version)
{
    return version == 0 ? QStringLiteral("left") : QStringLiteral("top-right corner");
}

QByteArray initialSettings()
{
    return settingsWith("Placement=unset");
}

QByteArray settingsText(int version)
{
    return settingsWith((kSettingsKey + u'=' + settingsValue(version)).toUtf8());
}

} // namespace kestrix::crash
