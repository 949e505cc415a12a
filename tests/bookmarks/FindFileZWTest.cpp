/*
 * Tests for the FindFileZW folder walk: each test builds a tree in a fresh temporary directory and
 * runs `walk`, which records every CurrentDirectory, FastFoundFile and SearchFinish signal as one
 * string. Each test then compares the whole list, so it checks order, paths and the final count
 * together. The lambdas write to a local list that `walk` returns as soon as StartSearch returns,
 * so the tests expect every signal to arrive before StartSearch returns.
 */
#include "base/bookmarks/FindFileZW.h"

#include "support/QtPrinters.h"
#include "support/TestFiles.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <dirent.h>
#include <gtest/gtest.h>

namespace kestrix {
namespace {

using test::writeFile;

// Everything a walk tells, in order, one string per signal.
QStringList walk(const QString &start, const QString &pattern = QStringLiteral("*.url"))
{
    QStringList events;
    FindFileZW finder;
    QObject::connect(&finder, &FindFileZW::CurrentDirectory,
                     [&](const QString &folder) { events.append("enter " + folder); });
    QObject::connect(&finder, &FindFileZW::FastFoundFile, [&](const QString &file, const QString &folder) {
        // As the expectations show, folder and file joined must give the full path, for example
        // root + "/a.url".
        events.append("file " + folder + file);
    });
    QObject::connect(&finder, &FindFileZW::SearchFinish,
                     [&](qint64 count) { events.append("finish " + QString::number(count)); });
    // The cases below show that the default "*.url" matches without regard to case ("B.URL"), and
    // that it does not match a bare "url".
    finder.setFilePattern(pattern);
    finder.setStartPathSearch(start);
    finder.StartSearch();
    return events;
}

class FindFileZWTest : public ::testing::Test
{
protected:
    // An ASSERT in SetUp ends the test before any helper writes outside a valid directory.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name) const { return m_dir.filePath(name); }
    void mkdir(const QString &name) { ASSERT_TRUE(QDir().mkpath(path(name))); }
    void file(const QString &name) { writeFile(path(name), "URL=http://www.example.org/\r\n"); }
    void link(const QString &target, const QString &name) { ASSERT_TRUE(QFile::link(target, path(name))); }

    QTemporaryDir m_dir;
};

TEST_F(FindFileZWTest, WalksFoldersDepthFirstInNameOrderFilesFirst)
{
    // Sorting by case would put "B.URL" before "a.url" and "Sub" before
    // "apple"; mixing files and folders would put "apple" before "B.URL".
    file("a.url");
    file("B.URL");
    file("notes.txt");
    file("url");
    // A link to a file whose name matches is reported. Links to folders ("SubLink",
    // "folder-link.url") are neither entered nor reported, and hidden files and folders are
    // skipped, so "finish 5" counts a.url, B.URL, linked.url, d.url and s.url.
    link(path("notes.txt"), "linked.url");
    file(".hidden.url");
    mkdir(".hidden");
    file(".hidden/inside.url");
    mkdir("apple/deep");
    file("apple/deep/d.url");
    mkdir("Sub");
    file("Sub/s.url");
    link(path("Sub"), "SubLink");
    link(path("Sub"), "folder-link.url");

    const QString root = m_dir.path();
    EXPECT_EQ(walk(root), (QStringList{
                              "enter " + root,
                              "file " + root + "/a.url",
                              "file " + root + "/B.URL",
                              "file " + root + "/linked.url",
                              "enter " + root + "/apple",
                              "enter " + root + "/apple/deep",
                              "file " + root + "/apple/deep/d.url",
                              "enter " + root + "/Sub",
                              "file " + root + "/Sub/s.url",
                              "finish 5",
                          }));
}

TEST_F(FindFileZWTest, ReportsTheStartAsACleanFullPath)
{
    mkdir("Sub");
    file("Sub/s.url");
    const QString root = m_dir.path();
    const QStringList expected{"enter " + root, "enter " + root + "/Sub", "file " + root + "/Sub/s.url",
                               "finish 1"};
    // "root/Sub/../" must be reported as plain root, with no "..", no doubled part and no trailing
    // slash.
    EXPECT_EQ(walk(root + "/Sub/../"), expected);

    // A relative start is taken from the working directory.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root + "/Sub"));
    const QStringList fromHere = walk("..");
    // The working directory is restored before the check, so a failure does not leave later tests
    // running from Sub.
    QDir::setCurrent(before);
    EXPECT_EQ(fromHere, expected);
}

TEST_F(FindFileZWTest, PassesOverAFolderItCannotRead)
{
    mkdir("a");
    file("a/x.url");
    mkdir("locked");
    file("locked/y.url");
    mkdir("z");
    file("z/z.url");
    // The unprivileged user may walk everything but the locked folder.
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                        QFileDevice::ExeOther));
    // The root is opened to others so the unprivileged user can reach a, z and locked, while
    // locked itself gets no permissions at all.
    ASSERT_TRUE(QFile::setPermissions(path("locked"), {}));

    QStringList events;
    bool locked = false;
    {
        test::Unprivileged asUser;
        // This probe tells whether the user really cannot open locked; if it can, the walk is not
        // run and the test is skipped below.
        if (DIR *d = ::opendir(QFile::encodeName(path("locked")).constData())) {
            ::closedir(d);
        } else {
            locked = true;
            events = walk(m_dir.path());
        }
    }
    // Owner rights are given back so the temporary directory can be removed.
    QFile::setPermissions(path("locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!locked)
        GTEST_SKIP() << "this user can read a folder with no permissions";

    const QString root = m_dir.path();
    // The locked folder is not even entered, and "finish 2" counts only x.url and z.url.
    EXPECT_EQ(events, (QStringList{"enter " + root, "enter " + root + "/a", "file " + root + "/a/x.url",
                                   "enter " + root + "/z", "file " + root + "/z/z.url", "finish 2"}));
}

TEST_F(FindFileZWTest, FindsNothingWithoutAFolderToStartFrom)
{
    file("plain.url");
    // Even a file anyone may run is no folder.
    ASSERT_TRUE(QFile::setPermissions(path("plain.url"), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                             QFileDevice::ReadOther | QFileDevice::ExeOther));
    // A null string, a missing path and an executable file each yield only "finish 0", with no
    // "enter" event.
    for (const QString &start : {QString(), path("missing"), path("plain.url")}) {
        SCOPED_TRACE(start.toStdString());
        EXPECT_EQ(walk(start), QStringList{"finish 0"});
    }
}

TEST_F(FindFileZWTest, AnEmptyFolderIsEnteredAndFindsNothing)
{
    // An empty start folder is still announced with one "enter" before "finish 0".
    EXPECT_EQ(walk(m_dir.path()), (QStringList{"enter " + m_dir.path(), "finish 0"}));
}

} // namespace
} // namespace kestrix
