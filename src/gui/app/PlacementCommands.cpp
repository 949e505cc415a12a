#include "base/platform/FileLookup.h"
#include "base/platform/Prompter.h"
#include "base/platform/SafeFile.h"
#include "gui/app/frmMain.h"
#include "gui/widgets/WindowHelpers.h"

#include <QDir>
#include <cerrno>
#include <cstdio>

namespace kestrix {

namespace {

QString keptAsideNote(const QString &path)
{
    return QStringLiteral("A Hosts file left set aside is kept as %1").arg(path);
}

FileResult copyThroughHelper(const HostsHelper &helper, const QString &starter)
{
    QByteArray content;
    const FileResult read = readWholeFile(starter, &content);
    if (!read)
        return read;
    return helper.run(HostsHelper::Operation::Starter, HostsHelper::frame(content, {}, {})).asFileResult();
}

} // namespace

void frmMain::CheckHostsFile()
{
    FileResult unparked;
    const HostsPlacement::Check found = m_placement.check(m_windowsDir, &unparked);
    if (!unparked) {
        m_services.prompter->error(this,
                                   QStringLiteral("The Hosts file set aside as %1 could not be put back: %2")
                                       .arg(HostsPlacement::parkedPath(m_windowsDir), unparked.reason));
    }
    if (!m_placement.keptAside().isEmpty()) {
        // Said once, now: the file stays where it was put and is not
        // mentioned again.
        if (m_splash)
            m_splash->close();
        m_services.prompter->ask(
            this,
            QStringLiteral("A Hosts file set aside by an earlier run was found beside the "
                           "Hosts file in system dir. It is kept as %1.")
                .arg(m_placement.keptAside()),
            QStringLiteral("Search of the Hosts file"), MsgIcon::Information, MsgButtons::Ok);
    }
    if (found != HostsPlacement::Check::Absent)
        return;

    // The question must not hide behind the splash.
    if (m_splash)
        m_splash->close();
    const MsgAnswer answer = m_services.prompter->ask(
        this,
        QStringLiteral(
            "There is no Hosts file in system dir. Would you like to copy Kestrix Hosts database in "
            "this directory?"),
        QStringLiteral("Search of the Hosts file"), MsgIcon::Question, MsgButtons::YesNo);
    if (answer != MsgAnswer::Yes)
        return;

    const QString starter = findFileNoCase(m_programDir, QStringLiteral("hosts"));
    if (starter.isEmpty()) {
        m_services.prompter->error(this,
                                   QStringLiteral("The Kestrix Hosts database %1 is missing: no Hosts file "
                                                  "was copied.")
                                       .arg(QDir(m_programDir).filePath(QStringLiteral("hosts"))));
        return;
    }

    const QString target = pathForWrite(m_windowsDir, QStringLiteral("hosts"));
    FileResult copied;
    {
        WaitCursor wait;
        copied = m_helper->isNeededFor(m_windowsDir) ? copyThroughHelper(*m_helper, starter)
                                                     : copyFileSafely(starter, target);
    }
    // A dismissed password dialog is the user's no to the copy.
    if (!copied && copied.errorCode != ECANCELED) {
        m_services.prompter->error(this,
                                   QStringLiteral("The Kestrix Hosts database could not be copied to %1: %2")
                                       .arg(target, copied.reason));
    }
}

// A file that cannot be parked stays where it is: the resolver asks the name
// servers in any case, nothing is lost, and nothing needs putting back.
void frmMain::DisableHostsFile()
{
    m_parkingNote.clear();
    // The program is on its way out (a signal, the session's end): what it
    // parked now would be left parked.
    if (m_quitting)
        return;
    // Parked, the file is held until it is back; a run that holds it now
    // keeps it where it is.
    if (!LockHostsFile())
        return;
    m_placement.park(m_windowsDir);
    UnlockHostsFile();
    if (!m_placement.keptAside().isEmpty()) {
        m_parkingNote = keptAsideNote(m_placement.keptAside());
        setPanel2(m_parkingNote);
    }
}

QString frmMain::withParkingNote(const QString &done) const
{
    // Panel 2 has room for one of the two; where the user's own file went
    // matters more than the word that the pass is done.
    return m_parkingNote.isEmpty() ? done : QStringLiteral("Done! ") + m_parkingNote;
}

bool frmMain::PutBackQuietly()
{
    const FileResult restored = m_placement.restore(m_windowsDir);
    UnlockHostsFile();
    if (restored)
        return true;
    // No box: no one may be there to close it, and the end must not wait.
    std::fprintf(stderr, "kestrix: the Hosts file could not be put back: %s. It is still set aside as %s\n",
                 qPrintable(restored.reason), qPrintable(HostsPlacement::parkedPath(m_windowsDir)));
    return false;
}

void frmMain::RestoreHostsFile()
{
    const FileResult restored = m_placement.restore(m_windowsDir);
    UnlockHostsFile();
    if (restored)
        return;
    m_services.prompter->error(
        this,
        QStringLiteral("The Hosts file could not be put back: %1. It is still set aside "
                       "as %2; Kestrix puts it back at its next start if no Hosts file is there by then.")
            .arg(restored.reason, HostsPlacement::parkedPath(m_windowsDir)));
}

} // namespace kestrix
