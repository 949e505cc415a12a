#include "base/bookmarks/FindFileZW.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <fcntl.h>
#include <unistd.h>

namespace kestrix {

namespace {

// Whether this process can list the folder and look at its entries. Asked of
// the effective user, as opening it would be: a folder it cannot read is
// passed over without being reported as entered.
bool canEnter(const QString &folder)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), R_OK | X_OK, AT_EACCESS) == 0;
}

QString withSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

void FindFileZW::StartSearch()
{
    qint64 found = 0;
    // Folders still to walk, the next one last. A stack rather than recursion,
    // so that a deep tree cannot exhaust the call stack.
    QStringList pending;
    if (!m_start.isEmpty()) {
        // Folders are reported as clean absolute paths, without a final "/"
        // (except the root itself). The start folder may itself be a link.
        const QFileInfo start(m_start);
        if (start.isDir())
            pending.append(QDir::cleanPath(start.absoluteFilePath()));
    }
    // An empty pattern matches every file.
    const QStringList nameFilters{m_pattern.isEmpty() ? QStringLiteral("*") : m_pattern};
    const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;

    while (!pending.isEmpty()) {
        const QString folder = pending.takeLast();
        if (!canEnter(folder))
            continue;
        emit CurrentDirectory(folder);
        QDir dir(folder);

        // QDir leaves out hidden (dot) entries unless asked, and name filters
        // match without regard to case unless asked. A link to a file counts.
        const QStringList files = dir.entryList(nameFilters, QDir::Files, order);
        const QString slashed = withSlash(folder);
        for (const QString &file : files) {
            ++found;
            emit FastFoundFile(file, slashed);
        }

        // AllDirs ignores the name filter; links to folders are not followed,
        // which also keeps a link loop from walking forever.
        const QStringList subfolders =
            dir.entryList(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, order);
        for (auto it = subfolders.crbegin(); it != subfolders.crend(); ++it)
            pending.append(slashed + *it);
    }
    emit SearchFinish(found);
}

} // namespace kestrix
