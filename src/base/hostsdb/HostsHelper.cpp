/*
 * Launches the privileged hosts helper through a launcher and turns what it reports into an
 * Outcome. isNeededFor decides whether writes to a directory must go through the helper at all.
 * frame wraps the new text with the identity and bytes of the file it was made from. run starts
 * "launcher helperPath operation", feeds the input on standard input and turns a local event loop
 * until the process ends. outcomeOf maps the exit status to an Outcome, and asFileResult maps that
 * on to an errno-style FileResult.
 */
#include "base/hostsdb/HostsHelper.h"

#include "base/hostsdb/HelperFrame.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

#ifndef KESTRIX_HELPER_PATH
#define KESTRIX_HELPER_PATH "/usr/local/libexec/kestrix/kestrix-hosts-helper"
#endif
#ifndef KESTRIX_HELPER_HOSTS_DIR
#define KESTRIX_HELPER_HOSTS_DIR "/etc"
#endif

namespace kestrix {

namespace {

// pkexec's own exit statuses; every other one is the helper's.
constexpr int kDismissed = 126;
constexpr int kNotAuthorised = 127;
// The helper's own: the hosts file changed meanwhile, and nothing was written.
constexpr int kChangedMeanwhile = 4;

// The effective user decides, as for the write itself: access() would ask
// about the real user, which differs in a set-user-ID process.
bool mayAccess(const QString &path, int mode)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0;
}

QString operationName(HostsHelper::Operation operation)
{
    switch (operation) {
    case HostsHelper::Operation::Save:
        return QStringLiteral("save");
    case HostsHelper::Operation::Park:
        return QStringLiteral("park");
    case HostsHelper::Operation::Restore:
        return QStringLiteral("restore");
    case HostsHelper::Operation::Starter:
        return QStringLiteral("starter");
    }
    // Reached only for a value outside the four listed operations, in which case an empty
    // operation name is passed to the helper.
    return {};
}

HostsHelper::Outcome failed(const QString &reason)
{
    return {HostsHelper::Outcome::Status::Failed, reason, {}};
}

// The helper gives its reason on one line; anything the launcher printed
// before it is not for the user.
QString lastLine(const QByteArray &errors)
{
    // Trimming first keeps a trailing newline from leaving an empty last line; with no error
    // output, split gives one empty element, so last() still exists and the reason comes out
    // empty.
    const QList<QByteArray> lines = errors.trimmed().split('\n');
    return QString::fromLocal8Bit(lines.last().trimmed());
}

HostsHelper::Outcome outcomeOf(int status, const QByteArray &errors)
{
    // A default Outcome is Done, with no reason and no output.
    if (status == 0)
        return {};
    if (status == kDismissed)
        return {
            HostsHelper::Outcome::Status::Cancelled, QStringLiteral("the authorisation was cancelled"), {}};
    if (status == kNotAuthorised)
        return failed(QStringLiteral("the authorisation was refused"));
    // Changed keeps the helper's own reason and is not a failure: a caller such as the helper save
    // in HostsFile reads the file again and makes a new text.
    if (status == kChangedMeanwhile)
        return {HostsHelper::Outcome::Status::Changed, lastLine(errors), {}};
    const QString reason = lastLine(errors);
    // For example, status 3 with nothing on standard error gives "the helper failed with status
    // 3".
    return failed(reason.isEmpty() ? QStringLiteral("the helper failed with status %1").arg(status) : reason);
}

} // namespace

FileResult HostsHelper::Outcome::asFileResult() const
{
    if (done())
        return FileResult::success();
    // Cancelled gives ECANCELED, Changed gives kFileChanged, and Failed gives EPERM; each keeps
    // the Outcome's reason.
    FileResult failed = FileResult::failure(cancelled() ? ECANCELED : changed() ? kFileChanged : EPERM);
    failed.reason = reason;
    return failed;
}

QByteArray HostsHelper::frame(const QByteArray &content, const FileIdentity &base,
                              const QByteArray &baseContent)
{
    const std::string framed =
        HelperFrame::make(std::string_view(content.constData(), size_t(content.size())), base,
                          std::string_view(baseContent.constData(), size_t(baseContent.size())));
    return QByteArray(framed.data(), qsizetype(framed.size()));
}

HostsHelper::HostsHelper()
    : HostsHelper(QStringLiteral("pkexec"), QStringLiteral(KESTRIX_HELPER_PATH),
                  QStringLiteral(KESTRIX_HELPER_HOSTS_DIR))
{
}

HostsHelper::HostsHelper(QString launcher, QString helperPath, QString hostsDir)
    : m_launcher(std::move(launcher)), m_helperPath(std::move(helperPath)), m_hostsDir(std::move(hostsDir))
{
}

bool HostsHelper::isNeededFor(const QString &dir) const
{
    // A directory this user may write never needs the helper, even when it is the helper's own
    // directory.
    if (mayAccess(dir, W_OK))
        return false;
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    // Canonical paths let a symlink or another spelling of the helper's directory match it; a
    // directory that does not exist canonicalises to empty and is refused.
    if (canonical.isEmpty() || canonical != QFileInfo(m_hostsDir).canonicalFilePath())
        return false;
    return QFileInfo(m_helperPath).isFile() && mayAccess(m_helperPath, X_OK);
}

HostsHelper::Outcome HostsHelper::run(Operation operation, const QByteArray &input) const
{
    QProcess process;
    QEventLoop loop;
    bool startFailed = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // Only FailedToStart ends the wait here; a process that runs and stops ends it through
    // finished.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            startFailed = true;
            loop.quit();
        }
    });
    process.start(m_launcher, {m_helperPath, operationName(operation)});
    // The whole input is queued before the process is waited on, and closing the write channel
    // gives the helper end of file so it knows the framed input is complete.
    process.write(input);
    process.closeWriteChannel();
    // No blocking wait: the window must keep painting while the password
    // dialog is up, but no click may reach it until the helper is done.
    if (!startFailed && process.state() != QProcess::NotRunning) {
        // m_running is mutable because run is const; isRunning reads it while the nested loop
        // turns.
        m_running = true;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_running = false;
    }

    if (startFailed)
        return failed(QStringLiteral("%1 could not be started: %2").arg(m_launcher, process.errorString()));
    if (process.exitStatus() == QProcess::CrashExit)
        return failed(QStringLiteral("%1 stopped unexpectedly").arg(m_launcher));
    const int status = process.exitCode();
    Outcome outcome = outcomeOf(status, process.readAllStandardError());
    const QByteArray output = process.readAllStandardOutput();
    // Only the first line of standard output is kept, such as the name Park kept an older
    // Hosts.kex under.
    outcome.output = QString::fromLocal8Bit(output.left(output.indexOf('\n')).trimmed());
    return outcome;
}

} // namespace kestrix
