/*
 * Tests the report command of the main window: it stays disabled until a run has been made, then
 * opens the frmReport window modally with the totals and sorted name lists of every run so far.
 * The fixture starts the window, gives the resolver addresses for two names only, and feeds runs
 * through add(), which types names into txtHostName and presses OK. Later showings reuse the same
 * hidden window and bring it up to date.
 */
#include "app/MainWindowFixture.h"
#include "base/maintain/ReportData.h"
#include "gui/maintain/frmReport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>

namespace kestrix {
namespace {

using List = ReportData::List;

class ReportCommand : public test::MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        setLineUp(true);
        start();
        ASSERT_TRUE(showActive());
        // Only these two names resolve, so any other name in a run, such as nx.example.org, counts
        // as not found.
        resolver->addressesOf = {{"news.example.org", {"192.0.2.2"}}, {"ftp.example.org", {"192.0.2.3"}}};
    }

    // Waits until the window unlocks, so the run's results are counted before a test reads the
    // report.
    void add(const QString &input)
    {
        ui().txtHostName->setPlainText(input);
        addTab()->cmdOK_Click();
        ASSERT_TRUE(waitUntilUnlocked());
    }

    // Reads column 0 of each row, in the order the model gives them.
    static QStringList items(const QListView *list)
    {
        QStringList texts;
        for (int i = 0; i < list->model()->rowCount(); ++i)
            texts.append(list->model()->index(i, 0).data().toString());
        return texts;
    }
};

TEST_F(ReportCommand, OpensModallyWithTheTotalsOfTheRunsSoFar)
{
    EXPECT_FALSE(ui().cmdReport->isEnabled());
    EXPECT_FALSE(ui().mnuReport->isEnabled());
    add("news.example.org\nftp.example.org\nnx.example.org");
    ASSERT_TRUE(ui().cmdReport->isEnabled());

    QTest::mouseClick(ui().cmdReport, Qt::LeftButton);
    frmReport *report = window->findChild<frmReport *>(QStringLiteral("frmReport"));
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    EXPECT_EQ(report->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(QApplication::activeModalWidget(), report);
    // Of the three names, two resolve and one does not, giving "2" and "1"; lists no run touched
    // show "None".
    EXPECT_EQ(report->lblTotAdd->text(), "2");
    EXPECT_EQ(report->lblTotNotFound->text(), "1");
    EXPECT_EQ(report->lblTotVerified->text(), "None");
    EXPECT_EQ(report->lblTotDeleted->text(), "None");
    EXPECT_EQ(items(report->lstAdd), (QStringList{"ftp.example.org", "news.example.org"}));
    EXPECT_EQ(items(report->lstNotFound), QStringList{"nx.example.org"});

    // Hidden, not discarded: the tray menu's entry shows the same window,
    // its totals brought up to date.
    QTest::mouseClick(report->cmdDone, Qt::LeftButton);
    EXPECT_TRUE(report->isHidden());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // This name is not in the resolver's map, so not found goes from 1 to 2 and it sorts before
    // nx.example.org.
    add("news.example.org.au");
    ui().mnuReport->trigger();
    EXPECT_EQ(window->findChild<frmReport *>(QStringLiteral("frmReport")), report);
    EXPECT_TRUE(report->isVisible());
    EXPECT_EQ(report->lblTotNotFound->text(), "2");
    EXPECT_EQ(items(report->lstNotFound), (QStringList{"news.example.org.au", "nx.example.org"}));
    report->cmdDone_Click();
}

TEST_F(ReportCommand, StaysOnTopWhileAlwaysVisibleIsOn)
{
    add("nx.example.org");
    ui().chkTop->setChecked(true);
    window->cmdReport_Click();
    frmReport *report = window->findChild<frmReport *>(QStringLiteral("frmReport"));
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->windowFlags() & Qt::WindowStaysOnTopHint);
    report->cmdDone_Click();

    // The same window is reopened, and its stay-on-top flag follows chkTop on each opening, not
    // only the first.
    ui().chkTop->setChecked(false);
    window->cmdReport_Click();
    EXPECT_FALSE(report->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(report->isVisible());
    report->cmdDone_Click();
}

} // namespace
} // namespace kestrix
