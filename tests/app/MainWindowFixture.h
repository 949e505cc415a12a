#pragma once

#include "gui/app/AddTab.h"
#include "gui/app/BookmarksTab.h"
#include "gui/app/EditTab.h"
#include "gui/app/PassProgress.h"
#include "gui/app/frmMain.h"
#include "gui/maintain/FrmPercent.h"
#include "support/FakeResolver.h"
#include "support/FakeTrayIcon.h"
#include "support/MemoryRegistry.h"
#include "support/RecordingShell.h"
#include "support/ScriptedPrompter.h"
#include "support/TestFiles.h"
#include "support/WindowControls.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace kestrix::test {

// The real main window on the offscreen platform, started in a program
// directory and a system directory of its own, with a scripted prompter and
// fakes for the tray icon, the resolver, the registry and program starts.
class MainWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(systemDir.isValid() && programDir.isValid());
        m_oldCwd = QDir::currentPath();
        qputenv("windir", systemDir.path().toLocal8Bit());
        QDir::setCurrent(programDir.path());
        // As on any system, there is a hosts file, so start-up asks nothing.
        writeFile(systemPath("hosts"), {});
    }

    void TearDown() override
    {
        window.reset();
        QDir::setCurrent(m_oldCwd);
        qunsetenv("windir");
    }

    // Builds the window and runs start-up, as main() does.
    void start()
    {
        window = std::make_unique<frmMain>(services());
        quit = std::make_unique<QSignalSpy>(window.get(), &frmMain::quitRequested);
        ASSERT_TRUE(window->Form_Load());
    }

    frmMainServices services()
    {
        return {&prompter, &tray, nullptr, &shell, createResolver, &registry, hostsHelper};
    }

    // The program's own c-ares resolver, asking only the name servers of
    // `serverList` (a DnsServers value): no fake resolver is made.
    void useNameServers(const QString &serverList)
    {
        writeFile(programDir.filePath("Kestrix.ini"), "[Options]\nDnsServers=" + serverList.toUtf8() + "\n");
        createResolver = {};
    }

    void withoutHostsFile() { QFile::remove(systemPath("hosts")); }

    void startWithHosts(const QByteArray &hosts)
    {
        writeFile(systemPath("hosts"), hosts);
        start();
    }

    // Shows the window at once, as the timer would a second later, and
    // waits until it has the keyboard.
    bool showActive()
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }

    // The line state the connection check reads: up or down.
    void setLineUp(bool up)
    {
        registry.setValue(
            RegRoot::LocalMachine, QStringLiteral("System\\CurrentControlSet\\Services\\RemoteAccess"),
            QStringLiteral("Remote Connection"), REG_BINARY, QByteArray(up ? "\x01\0\0\0" : "\0\0\0\0", 4));
    }

    // Lets the event loop run until a command has unlocked the window.
    bool waitUntilUnlocked(int timeoutMs = 500)
    {
        return QTest::qWaitFor([this] { return window->isEnabled(); }, timeoutMs);
    }

    // Lets every look-up answer until the command has ended.
    void finishRun()
    {
        resolver->hold = false;
        while (resolver->releaseOne()) {
        }
        ASSERT_TRUE(waitUntilUnlocked()) << "the run did not end";
    }

    // A command's lock set and the tray menu's entries are disabled while it runs...
    void expectLocked(const QList<QPushButton *> &lockSet)
    {
        EXPECT_FALSE(window->isEnabled());
        for (QPushButton *b : lockSet)
            EXPECT_FALSE(b->isEnabledTo(window.get())) << b->objectName().toStdString();
        for (QAction *a : {ui().mnuSave, ui().mnuReport, ui().mnuAbout, ui().mnuHelp, ui().mnuExit})
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    }

    // ...and enabled again after it, Save only when there is something to save.
    void expectUnlocked(const QList<QPushButton *> &lockSet, bool saveOffered)
    {
        EXPECT_TRUE(window->isEnabled());
        for (QPushButton *b : lockSet)
            EXPECT_EQ(b->isEnabled(), b != ui().cmdSave || saveOffered) << b->objectName().toStdString();
        EXPECT_EQ(ui().mnuSave->isEnabled(), saveOffered);
        EXPECT_TRUE(ui().mnuReport->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    // Selects these rows of the server list, as clicks would.
    void select(std::initializer_list<int> rows)
    {
        for (int row : rows)
            ui().lstDns->selectionModel()->select(window->hostTable().index(row),
                                                  QItemSelectionModel::Select);
    }

    // The table's entries ("name/address"), in list order.
    QStringList entries() const
    {
        QStringList all;
        for (qsizetype i = 0; i < window->hostTable().count(); ++i)
            all.append(window->hostTable().entryText(i));
        return all;
    }

    // The text of every box shown so far.
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const auto &box : prompter.boxes())
            texts.append(box.text);
        return texts;
    }
    // The same on one line, for a failure message.
    std::string boxList() const { return boxTexts().join(u'|').toStdString(); }

    QString systemPath(const char *name) const { return systemDir.filePath(QLatin1String(name)); }

    // The window's controls by their design names, and its tabs.
    WindowControls ui() const { return WindowControls(window.get()); }
    AddTab *addTab() const { return window->findChild<AddTab *>(); }
    EditTab *editTab() const { return window->findChild<EditTab *>(); }
    BookmarksTab *bookmarksTab() const { return window->findChild<BookmarksTab *>(); }
    // The progress of the latest long pass of a tab; its dialog is null once
    // the pass has ended, the value of its bar stays.
    PassProgress *progressOf(const QWidget *tab) const { return tab->findChild<PassProgress *>(); }
    FrmPercent *progressDialogOf(const QWidget *tab) const
    {
        const PassProgress *progress = progressOf(tab);
        return progress ? progress->dialog() : nullptr;
    }

    template <typename T> T *control(const char *name) const
    {
        T *found = window->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QTemporaryDir systemDir;
    QTemporaryDir programDir;
    ScriptedPrompter prompter;
    FakeTrayIcon tray;
    RecordingShell shell;
    MemoryRegistry registry;
    HostsHelper *hostsHelper = nullptr; // null: pkexec for /etc only, never started here
    FakeResolver *resolver = nullptr;   // made at start-up, owned by the window
    frmMainServices::ResolverFactory createResolver = [this](QString *) {
        auto made = std::make_unique<FakeResolver>();
        resolver = made.get();
        return made;
    };
    std::unique_ptr<frmMain> window;
    std::unique_ptr<QSignalSpy> quit;

private:
    QString m_oldCwd;
};

} // namespace kestrix::test
