#pragma once

#include "base/platform/SafeFile.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

namespace kestrix {

// One "key=value" line of an initialisation file: the text before the line's
// first "=" and the text after it, both exactly as written.
struct IniEntry
{
    QString key;
    QString value;
};

struct IniContent
{
    QString path; // empty when there is no such file
    FileResult read;
    QList<IniEntry> entries;
};

// Every "key=value" line of the file, in file order. Section lines and lines
// without "=" are passed over; sections are not looked at. A missing file
// has no entries and is no error; a file that is there but cannot be read
// fails `read` with the system's reason.
IniContent readIniEntries(const QString &path);

// The same for the settings file Kestrix.ini of the program directory.
IniContent readSettings(const QString &programDir);

// The entries of a file's bytes, as the two above read them.
QList<IniEntry> parseIniEntries(QByteArrayView data);

// The value of the last entry whose key is exactly `key`; a null string when
// there is none.
QString lastValue(const QList<IniEntry> &entries, QStringView key);

// Writes `key`=`value` into `section` of the file `fileName`, as the classic
// initialisation-file writer does: the file and the section are created when
// missing; the first line of that key in that section (section and key
// matched without regard to case) gets the new value; a missing key is added
// after the last line of its section. So that lastValue reads what was
// written, every later line that readIniEntries takes for exactly `key` (in
// any section) gets the new value too. Every other line stays exactly as it
// was. The file is replaced safely. A line break (or NUL) in any of the three
// texts would smuggle a line of its own into the file, so it is refused
// (EINVAL).
FileResult WriteIniString(const QString &section, const QString &key, const QString &value,
                          const QString &fileName);

// Where the settings of the program directory are written: the existing
// Kestrix.ini whatever its case, else a new kestrix.ini.
QString settingsPathForWrite(const QString &programDir);

} // namespace kestrix
