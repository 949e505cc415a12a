#pragma once

#include "base/hostsdb/HostsHelper.h"
#include "base/platform/SafeFile.h"

#include <QString>

namespace kestrix {

// Where the hosts file is: in place, parked as Hosts.kex while a verify
// command asks the name service, or absent. File names are matched without
// regard to case, and a parked file goes back under exactly the name it had.
// An older Hosts.kex found beside the hosts file may be the only copy of a
// file the user wants, so it is never deleted or replaced: it is kept aside
// as Hosts.kex.1, or the next free number. In a directory the user may not
// write, the renames go through the helper.
class HostsPlacement
{
public:
    // Null, as by default: the renames are always made directly.
    void setHelper(const HostsHelper *helper) { m_helper = helper; }

    enum class Check {
        InPlace,  // the hosts file is there
        Unparked, // only Hosts.kex was there; it is the hosts file again
        Absent,   // neither is there
    };

    // Start-up: makes sure a hosts file left parked by an interrupted run is
    // back. `result` is the failure of that rename, if any. An older
    // Hosts.kex beside the hosts file is kept aside (keptAside()); one that
    // cannot be is left where it is, as the next park() keeps it too. Through
    // the helper it is left to that park, so that no password is asked at
    // start-up only to rename a file no one reads.
    Check check(const QString &dir, FileResult *result = nullptr);

    // Renames the hosts file to Hosts.kex, first keeping an older Hosts.kex
    // aside. With no hosts file nothing happens. On failure nothing stays
    // parked and restore() has nothing to do.
    FileResult park(const QString &dir);

    // Renames Hosts.kex back to the name the hosts file had when park() found
    // it. Never replaces a hosts file that has appeared meanwhile. Does
    // nothing unless the last park() parked a file.
    FileResult restore(const QString &dir);

    // The name park() or check() last found the hosts file under; empty when
    // that test found none.
    QString foundName() const { return m_found; }
    bool isParked() const { return m_parked; }
    // Where the last check() or park() kept an older Hosts.kex (a full
    // path); empty when it kept none.
    QString keptAside() const { return m_keptAside; }

    // Where the parked file of `dir` is, for a message: its own name on disk
    // when it is there, else the name park() gives it.
    static QString parkedPath(const QString &dir);

private:
    bool viaHelper(const QString &dir) const { return m_helper && m_helper->isNeededFor(dir); }

    const HostsHelper *m_helper = nullptr;
    QString m_found;
    QString m_keptAside;
    bool m_parked = false;
};

} // namespace kestrix
