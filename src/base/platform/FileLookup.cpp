#include "base/platform/FileLookup.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace kestrix {

QString findFileNoCase(const QString &dir, const QString &name)
{
    if (name.isEmpty() || name.startsWith(u'.') || name.contains(u'/'))
        return {};

    const QDir d(dir);
    QString exact = d.filePath(name);
    if (QFileInfo(exact).isFile())
        return exact;

    // Hidden files are left out by QDir::Files unless asked for; the sort is
    // ours so that the choice among names differing only in case is stable.
    QStringList entries = d.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(entries.begin(), entries.end());
    for (const QString &entry : std::as_const(entries)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return d.filePath(entry);
    }
    return {};
}

QString pathForWrite(const QString &dir, const QString &name)
{
    QString found = findFileNoCase(dir, name);
    if (!found.isEmpty())
        return found;
    return QDir(dir).filePath(name.toLower());
}

} // namespace kestrix
