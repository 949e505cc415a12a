#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QIODevice;

namespace kestrix {

class HostsHelper;
class Resolver;

// What a run of the command line uses of the machine; tests give stand-ins.
struct CommandLineServices
{
    QIODevice *in = nullptr;  // standard input, for "add -"
    QIODevice *out = nullptr; // what the command did
    QIODevice *err = nullptr; // errors, and the progress line
    bool errIsTerminal = false;
    // The resolver; none given: c-ares with the system's name servers.
    std::function<std::unique_ptr<Resolver>(QString *error)> createResolver;
    // Writes the hosts file for a user who may not; none: pkexec and the installed helper.
    const HostsHelper *helper = nullptr;
    QString lockDir;    // where the one-instance lock lies; empty: the user's runtime directory
    QString programDir; // the settings file's; empty: the current directory
};

// How a run of the command line ends.
enum class CommandLineStatus {
    Done = 0,
    BadUsage = 1,
    SomeNotFound = 2,    // some servers were not found (or not listed); the rest is done
    HostsFileFailed = 3, // the hosts file could not be read or saved; nothing was written
    NoAnswer = 4,        // the name servers did not answer; what was found before is done
};

// Runs `kestrix <arguments>` (the program's own name left out) without a
// window: add, verify, import, remove, list, --help, --version. The changing
// commands save the hosts file at the end, as Save does, unless --dry-run,
// which prints the change as a unified diff and writes nothing. Returns the
// exit status.
int RunCommandLine(const QStringList &arguments, const CommandLineServices &services);

// The usage text of --help.
QString CommandLineUsage();

} // namespace kestrix
