#pragma once

#include "base/platform/SafeFile.h"

#include <QString>

namespace kestrix {

// Writes keys into the program's settings file one after another and keeps
// the first failure, so that a command reports it once.
class SettingsWriter
{
public:
    explicit SettingsWriter(const QString &programDir);

    void write(const QString &section, const QString &key, const QString &value);
    // An option box: "y" or "n" in section Options.
    void writeOption(const QString &key, bool on);

    QString path() const { return m_path; }
    const FileResult &failure() const { return m_failure; }

private:
    QString m_path;
    FileResult m_failure;
};

} // namespace kestrix
