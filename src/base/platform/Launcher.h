#pragma once

#include "base/platform/SafeFile.h"

#include <QByteArray>
#include <QString>

namespace kestrix {

class Shell;

// Launchers are freedesktop desktop entries, `<name>.desktop`, which desktops
// show as icons and autostart folders run at log-in.

// One argument of an Exec= line: quoted in whole, with '"', '`', '$' and '\'
// escaped by a backslash and '%' doubled, then given the escapes of a string
// value (so a backslash ends up as four). Read back by the Desktop Entry
// rules, it is the argument again, whatever characters it holds.
QString quoteExecArgument(const QString &argument);

// A string value: backslash, line breaks and tabs escaped, and a leading
// blank, which a reader would drop, written as \s.
QString escapeDesktopString(const QString &text);

// The desktop entry that starts `target` in the directory `workingDir`.
QByteArray desktopEntryText(const QString &name, const QString &target, const QString &workingDir);

// Writes `folder`/`name`.desktop (mode 0755, as desktops want launchers to
// be executable), making the folder if need be. An empty folder names no
// place: nothing is made or, below, removed.
FileResult fCreateShellLink(const QString &folder, const QString &name, const QString &target,
                            const QString &workingDir);

// Removes exactly `folder`/`name`.desktop; a launcher that is not there is no error.
FileResult deleteShellLink(const QString &folder, const QString &name);

// The path of the launcher `name` in `folder`.
QString shellLinkPath(const QString &folder, const QString &name);

// Some desktops (GNOME's and those built on its file manager) run a launcher
// on the desktop only once it is marked trusted. `currentDesktop` is
// XDG_CURRENT_DESKTOP, a ':'-separated list.
bool desktopAsksForTrust(const QString &currentDesktop);

// Marks the launcher trusted with gio; a failure is of no consequence, as the
// desktop then asks the user once.
void markTrusted(Shell &shell, const QString &launcher);

} // namespace kestrix
