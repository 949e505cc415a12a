/*
 * Stands in for pkexec in tests: the constructor makes a temporary directory holding a bash script
 * named pkexec and an executable helper file, with the script's placeholders filled by that
 * directory, the hosts directory and the Fail reason. Each run of the script appends its arguments
 * to a calls file, stores standard input in an input file, then reads a mode file to decide
 * whether to exit early or change the hosts directory. setMode writes that mode file; calls,
 * operations and lastInput read back what the runs recorded.
 */
#include "privileged/StandInLauncher.h"

#include "support/TestFiles.h"

#include <QFile>
#include <gtest/gtest.h>

namespace kestrix::test {

namespace {

// Owner may read, write and enter; group and others may only read and enter, so a test that has
// dropped root can run the scripts but not change them.
const QFileDevice::Permissions kOpenToAll =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
    QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// The helper's operations, done by hand. The hosts directory is made
// writable for the time of the operation only, so a test run by its owner
// rather than root works too.
const char *const kScript = R"sh(#!/bin/bash
rec='%1'
dir='%2'
printf '%s\n' "$*" >> "$rec/calls"
cat > "$rec/input"
case "$(cat "$rec/mode" 2>/dev/null)" in
dismiss) exit 126 ;;
refuse) exit 127 ;;
fail) echo "polkit-agent: a line the user need not see" >&2
      echo "%3" >&2
      exit 2 ;;
esac
cd "$dir" || exit 3
chmod u+w .
status=0
case "$2" in
save) { [ ! -e hosts ] || cp -p hosts hosts.bak; } && sed '1,/^$/d' "$rec/input" > hosts.new && mv hosts.new hosts ;;
park) if [ -e hosts ] && [ -e Hosts.kex ]; then
        n=1; while [ -e "Hosts.kex.$n" ]; do n=$((n + 1)); done
        mv Hosts.kex "Hosts.kex.$n" && echo "Hosts.kex.$n"
      fi
      [ ! -e hosts ] || [ -e Hosts.kex ] || mv hosts Hosts.kex ;;
restore) if [ -e hosts ]; then echo "there is a hosts file already" >&2; status=1
         else mv Hosts.kex hosts; fi ;;
starter) [ -e hosts ] || sed '1,/^$/d' "$rec/input" > hosts ;;
*) status=4 ;;
esac
chmod u-w .
exit $status
)sh";

} // namespace

StandInLauncher::StandInLauncher(const QString &hostsDir) : m_hostsDir(hostsDir)
{
    EXPECT_TRUE(m_dir.isValid());
    // A test that has dropped root must still be able to start both.
    EXPECT_TRUE(QFile::setPermissions(m_dir.path(), kOpenToAll));
    // arg fills %1, %2 and %3 in order; the script's printf '%s' has no digit after the percent
    // sign, so it is left as it is.
    writeFile(launcher(), QString::fromLatin1(kScript)
                              .arg(m_dir.path(), hostsDir, QString::fromLatin1(failReason))
                              .toLocal8Bit());
    // The helper path only has to exist and be executable; the script never runs it.
    writeFile(helperPath(), "#!/bin/sh\nexit 99\n");
    EXPECT_TRUE(QFile::setPermissions(launcher(), kOpenToAll));
    EXPECT_TRUE(QFile::setPermissions(helperPath(), kOpenToAll));
}

void StandInLauncher::setMode(Mode mode)
{
    // Indexed by the enum's value, so this order must follow Mode's. "act" matches no case in the
    // script, which then goes on to the operation; a missing mode file does the same.
    const char *names[] = {"act", "dismiss", "refuse", "fail"};
    writeFile(m_dir.filePath(QStringLiteral("mode")), names[int(mode)]);
}

QStringList StandInLauncher::calls() const
{
    // The script writes each call as "$*" plus a newline, so one line is one call; SkipEmptyParts
    // drops the empty part after the last newline.
    const QByteArray text = readFile(m_dir.filePath(QStringLiteral("calls")));
    return QString::fromLocal8Bit(text).split(u'\n', Qt::SkipEmptyParts);
}

QStringList StandInLauncher::operations() const
{
    QStringList ops;
    // Keeps the text after the last blank of each call: "--flag park" gives "park".
    for (const QString &call : calls())
        ops.append(call.section(u' ', -1));
    return ops;
}

QByteArray StandInLauncher::lastInput() const
{
    const QByteArray input = readFile(m_dir.filePath(QStringLiteral("input")));
    // Mirrors the script's sed '1,/^$/d': a frame's header runs up to the first empty line. For
    // "kestrix-hosts-frame\nx\n\nbody", headerEnd is 21 and mid(23) gives "body". Input without
    // the marker or without a blank line comes back whole.
    const qsizetype headerEnd = input.indexOf("\n\n");
    return input.startsWith("kestrix-hosts-frame") && headerEnd >= 0 ? input.mid(headerEnd + 2) : input;
}

} // namespace kestrix::test
