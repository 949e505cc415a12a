#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace kestrix {

class HostsHelper;
class Prompter;
class Registry;
class Resolver;
class Shell;
class SingleInstance;
class TrayIcon;

// What the main window needs from the platform, handed in by main() or by a test.
struct frmMainServices
{
    // Makes the run's one resolver at its place in start-up; null, with the
    // reason in the string, when it cannot.
    using ResolverFactory = std::function<std::unique_ptr<Resolver>(QString *error)>;

    Prompter *prompter = nullptr;
    TrayIcon *tray = nullptr;
    SingleInstance *instance = nullptr; // null: no single-instance check (tests)
    Shell *shell = nullptr;
    ResolverFactory createResolver; // empty: the c-ares resolver
    Registry *registry = nullptr;   // null: the Linux facts, read live
    // Writes the hosts file where the user may not; null: pkexec and the
    // installed helper.
    HostsHelper *hostsHelper = nullptr;
};

} // namespace kestrix
