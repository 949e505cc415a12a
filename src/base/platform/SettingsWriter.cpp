/*
 * Each write goes straight through WriteIniString to the path fixed at construction. Later writes
 * still happen after a failure, but only the first failure is kept.
 */
#include "base/platform/SettingsWriter.h"

#include "base/platform/IniFile.h"

namespace kestrix {

// The path is chosen once, so every write of this writer goes to the same file.
SettingsWriter::SettingsWriter(const QString &programDir) : m_path(settingsPathForWrite(programDir)) {}

void SettingsWriter::write(const QString &section, const QString &key, const QString &value)
{
    FileResult written = WriteIniString(section, key, value, m_path);
    if (!written && m_failure.ok)
        m_failure = written;
}

void SettingsWriter::writeOption(const QString &key, bool on)
{
    write(QStringLiteral("Options"), key, on ? QStringLiteral("y") : QStringLiteral("n"));
}

} // namespace kestrix
