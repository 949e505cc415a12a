#pragma once

#include <QString>

namespace kestrix {

// The value of `key` in `section` of an initialisation file, section and key
// matched without regard to case; a null string when the file, the section or
// the key is missing.
QString readIniString(const QString &path, const QString &section, const QString &key);

// The same, from the settings file Kestrix.ini of the program directory.
QString readSetting(const QString &programDir, const QString &section, const QString &key);

} // namespace kestrix
