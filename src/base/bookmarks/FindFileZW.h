#pragma once

#include <QObject>
#include <QString>

namespace kestrix {

// Walks a folder tree for the files whose names match a pattern, telling
// what it does as it goes: each folder it enters, each file it finds, and
// once, at the end, how many files it found. The whole walk runs inside
// StartSearch(), on the caller's thread.
//
// Folders and files come in name order, a folder's own files before its
// subfolders; the pattern matches without regard to case; a symbolic link to
// a folder is not followed, and a folder that cannot be read is passed over.
class FindFileZW : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // A wildcard pattern such as "*.url".
    void setFilePattern(const QString &pattern) { m_pattern = pattern; }
    QString filePattern() const { return m_pattern; }
    void setStartPathSearch(const QString &path) { m_start = path; }
    QString startPathSearch() const { return m_start; }

    void StartSearch();

signals:
    // A folder the walk enters, as a full path.
    void CurrentDirectory(const QString &DirectoryName);
    // A matching file: its name, and its folder ending with "/".
    void FastFoundFile(const QString &FileName, const QString &FilePath);
    // The walk has ended; the number of FastFoundFile signals it sent.
    void SearchFinish(qint64 NumberFileFound);

private:
    QString m_pattern;
    QString m_start;
};

} // namespace kestrix
