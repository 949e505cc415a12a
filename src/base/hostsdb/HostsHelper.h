#pragma once

#include "base/platform/AtomicFile.h"
#include "base/platform/SafeFile.h"

#include <QByteArray>
#include <QString>

namespace kestrix {

// The privileged helper that writes the hosts file for a user who may not:
// `launcher helperPath operation`, the launcher being pkexec, which asks for
// the password. The helper acts only on its one hosts directory, fixed when
// it was built.
class HostsHelper
{
public:
    enum class Operation {
        Save,    // standard input: the new hosts file, framed; the old one becomes hosts.bak
        Park,    // hosts becomes Hosts.kex; an older Hosts.kex is kept as Hosts.kex.N
        Restore, // Hosts.kex becomes hosts again, never replacing a hosts file
        Starter, // standard input: the starter file, framed; made only when there is no hosts file
    };

    struct Outcome
    {
        // Changed: the hosts file was no longer the one the new file was
        // made from, and nothing was written.
        enum class Status { Done, Cancelled, Changed, Failed };
        Status status = Status::Done;
        // Why it was not done, as a message shows it.
        QString reason;
        // The first line the helper wrote on its standard output: for Park,
        // the name it kept an older Hosts.kex under, if it kept one.
        QString output;

        bool done() const { return status == Status::Done; }
        bool cancelled() const { return status == Status::Cancelled; }
        bool changed() const { return status == Status::Changed; }
        // As a file operation's outcome, for the messages that report those:
        // a dismissed dialog is ECANCELED, a refusal or failure EPERM, each
        // with the reason above.
        FileResult asFileResult() const;
    };

    // With no arguments: pkexec and the installed helper with its directory.
    HostsHelper();
    HostsHelper(QString launcher, QString helperPath, QString hostsDir);

    // True when writes to `dir` must go through the helper: this user may not
    // write there, it is the helper's directory, and the helper is installed.
    // Otherwise the program writes itself and reports what the system says.
    bool isNeededFor(const QString &dir) const;

    // The input of Save and Starter: `content`, made from the file `base`
    // that held `baseContent` (a missing base: there was no file).
    static QByteArray frame(const QByteArray &content, const FileIdentity &base,
                            const QByteArray &baseContent);

    // Runs one operation and waits for it. The caller's windows keep painting
    // meanwhile but take no input, as the password dialog is in front.
    Outcome run(Operation operation, const QByteArray &input = {}) const;
    // True while run() waits for the helper: the event loop turns meanwhile,
    // and what must not cut the helper short (the end of the program) waits.
    bool isRunning() const { return m_running; }

private:
    QString m_launcher;
    QString m_helperPath;
    QString m_hostsDir;
    mutable bool m_running = false;
};

} // namespace kestrix
