#pragma once

#include "base/platform/Registry.h"

#include <QHash>
#include <functional>

namespace kestrix {

struct NameServer;

// Answers the handful of registry values the program reads from facts of
// the Linux system, and nothing else:
//  - HKLM "System\CurrentControlSet\Services\RemoteAccess", "Remote Connection":
//    1 when there is a route to the first name server, else 0;
//  - HKCU "RemoteAccess", "Default": the DialConnection setting, when set;
//  - HKCU "...\Explorer\Shell Folders", "Startup": the XDG autostart folder;
//  - HKLM "SOFTWARE\Microsoft\Shared Tools\MSINFO", "PATH": the first
//    system-information program found on PATH, when there is one.
class LinuxRegistry : public Registry
{
public:
    using NameServerSource = std::function<std::optional<NameServer>()>;

    // The settings file of `programDir` is read afresh at each query, so a
    // changed setting counts at once.
    LinuxRegistry(QString programDir, NameServerSource firstNameServer);
    ~LinuxRegistry() override;

    RegKey openKey(RegRoot root, const QString &path) override;
    std::optional<RegValue> queryValue(RegKey key, const QString &name) override;
    void closeKey(RegKey key) override;

private:
    enum class Known { LineState, DialUp, ShellFolders, SystemInfo };

    QString m_programDir;
    NameServerSource m_firstNameServer;
    QHash<RegKey, Known> m_open;
    RegKey m_nextKey = 1;
};

// Whether the kernel has a route to the server: a UDP socket can be
// connected to it. Nothing is sent.
bool hasRouteTo(const NameServer &server);

} // namespace kestrix
