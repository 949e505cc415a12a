#pragma once

#include <QString>

namespace kestrix {

// The directory that holds the hosts file: $windir when set and not empty
// (so a try-out or a test never touches the real one), else /etc.
QString GetWindowsDir();

// The program directory: the current directory at start-up. The settings
// file, the help file and the starter hosts file are looked for there.
QString GetProgramDir();

// The user's configuration folder: XDG_CONFIG_HOME when it is an absolute
// path, else ~/.config.
QString UserConfigDir();

} // namespace kestrix
