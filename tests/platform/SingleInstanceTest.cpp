#include "base/platform/SingleInstance.h"

#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrix {
namespace {

// A PID that surely belongs to no process: a child we started and reaped.
pid_t deadPid()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// A lock file as QLockFile writes it: PID, application name, host name.
QByteArray lockContent(qint64 pid)
{
    return QByteArray::number(pid) + "\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
           QSysInfo::machineHostName().toUtf8() + "\n";
}

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QTemporaryDir m_dir;
};

TEST_F(SingleInstanceTest, SecondInstanceFailsUntilFirstEnds)
{
    auto first = std::make_unique<SingleInstance>(m_dir.path());
    ASSERT_TRUE(first->tryLock());

    SingleInstance second(m_dir.path());
    EXPECT_FALSE(second.tryLock());

    first.reset();
    SingleInstance third(m_dir.path());
    EXPECT_TRUE(third.tryLock());
}

TEST_F(SingleInstanceTest, OldLockOfLiveProcessIsNotTaken)
{
    // A lock naming a running Kestrix (this process) that has not been touched
    // for hours: the instance that wrote it is still running, so age alone
    // must not make the lock stale.
    const QString path = m_dir.filePath("kestrix.lock");
    test::writeFile(path, lockContent(::getpid()));
    QFile lock(path);
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-6LL * 3600),
                                 QFileDevice::FileModificationTime));
    lock.close();

    SingleInstance instance(m_dir.path());
    EXPECT_FALSE(instance.tryLock());
}

TEST_F(SingleInstanceTest, LockOfDeadProcessIsTakenOver)
{
    const QByteArray stale = lockContent(deadPid());
    test::writeFile(m_dir.filePath("kestrix.lock"), stale);

    SingleInstance instance(m_dir.path());
    EXPECT_TRUE(instance.tryLock());
    EXPECT_NE(test::readFile(m_dir.filePath("kestrix.lock")), stale);
}

// A second start brings the running window to the front, handing over its
// launcher's activation token; a line that is no token is not passed on.
TEST_F(SingleInstanceTest, ASecondStartsRequestReachesTheRunningOneWithItsToken)
{
    SingleInstance running(m_dir.path());
    ASSERT_TRUE(running.tryLock());
    SingleInstance second(m_dir.path());
    EXPECT_FALSE(second.askRunningToShow("token")) << "nobody listens yet";

    running.acceptShowRequests();
    QList<QByteArray> requests;
    QObject::connect(&running, &SingleInstance::showRequested,
                     [&](const QByteArray &token) { requests << token; });
    const QByteArray tokens[] = {"kwin-4242_TIME1234", "", "two words", QByteArray(600, 'x')};
    for (const QByteArray &token : tokens) {
        ASSERT_TRUE(second.askRunningToShow(token));
        ASSERT_TRUE(QTest::qWaitFor([&] { return requests.size() == int(&token - tokens) + 1; }));
    }
    EXPECT_EQ(requests, (QList<QByteArray>{"kwin-4242_TIME1234", "", "", ""}));
    EXPECT_EQ(QFileInfo(m_dir.filePath("kestrix.socket")).permissions() &
                  (QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions())
        << "only its user can reach it";
}

} // namespace
} // namespace kestrix
