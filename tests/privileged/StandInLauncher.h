#pragma once

#include "base/hostsdb/HostsHelper.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

namespace kestrix::test {

// Stands in for pkexec, which would wait for a password: a script that
// records each call and what it was given on standard input, then does what
// the test asks. Acting, it does to `hostsDir` what the helper would, and
// says as it does which name it kept an older parked file under. Run
// from a test that has dropped root, it is root again, as pkexec makes the
// helper.
class StandInLauncher
{
public:
    enum class Mode {
        Act,     // does the operation and ends with 0 (1 when restore finds a hosts file)
        Dismiss, // 126: the password dialog was dismissed
        Refuse,  // 127: not authorised
        Fail,    // the helper's own refusal: a reason on standard error, status 2
    };

    explicit StandInLauncher(const QString &hostsDir);

    // Set before dropping root: the test may not write here then.
    void setMode(Mode mode);

    QString launcher() const { return m_dir.filePath(QStringLiteral("pkexec")); }
    QString helperPath() const { return m_dir.filePath(QStringLiteral("kestrix-hosts-helper")); }
    // The helper that goes through this launcher, for `hostsDir`.
    HostsHelper helper() const { return {launcher(), helperPath(), m_hostsDir}; }

    // Each call's arguments, joined by a blank, in order.
    QStringList calls() const;
    // The operations alone, in order.
    QStringList operations() const;
    // What the last call was given on standard input; of a frame, the new
    // file it carries.
    QByteArray lastInput() const;

    // The reason the Fail mode gives, as the user must see it.
    static constexpr const char *failReason = "hosts is not a regular file";

private:
    QTemporaryDir m_dir;
    QString m_hostsDir;
};

} // namespace kestrix::test
