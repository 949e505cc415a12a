/*
 * Reads one value from an INI-style file by scanning it line by line. A section header switches
 * whether the following lines count, and the first matching key=value line in a matching section
 * returns its trimmed value. readSetting applies this to the settings file found by
 * findFileNoCase.
 */
#include "platform/IniFile.h"

#include "platform/FileLookup.h"

#include <QFile>

namespace kestrix {

QString readIniString(const QString &path, const QString &section, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool inSection = false;
    while (!file.atEnd()) {
        const QString line = QString::fromLocal8Bit(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // "[ Hosts ]" matches section "hosts". A header with no ']' after the '[' ends any
            // current section.
            inSection =
                close > 0 && line.mid(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // A line starting with '=' has no key. Everything after the first '=' is the value, so
        // "Key = a=b" gives "a=b".
        if (inSection && equals > 0 && line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1).trimmed();
    }
    return {};
}

QString readSetting(const QString &programDir, const QString &section, const QString &key)
{
    return readIniString(findFileNoCase(programDir, QStringLiteral("Kestrix.ini")), section, key);
}

} // namespace kestrix
