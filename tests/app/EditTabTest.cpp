/*
 * Tests the Edit tab's list of hosts-file servers: deleting the selected servers after a Yes/No
 * confirmation, double-clicking a server to show its address, and the tooltip under the mouse.
 * Each test starts through open, which brings the tab forward and empties the scripted prompter.
 * Answers to message boxes are queued on the prompter before the click that raises them. Results
 * are read back from the host table, the report, panel 1 and the enabled state of the Save and
 * Report commands.
 */
#include "app/MainWindowFixture.h"
#include "base/maintain/ReportData.h"
#include "support/QtPrinters.h"
#include "support/TableListing.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>

namespace kestrix {
namespace {

using List = ReportData::List;

// Five servers in table order, alpha to echo; table() renders them back in this exact form, so an
// untouched table compares equal to this constant.
const QByteArray kFiveServers =
    "192.0.2.1 alpha.example\n192.0.2.2 bravo.example\n192.0.2.3 charlie.example\n"
    "192.0.2.4 delta.example\n192.0.2.5 echo.example\n";

// The "&Edit" tab in front, its list holding the servers of the hosts file.
class EditTab : public test::MainWindowFixture
{
protected:
    void open(const QByteArray &hosts)
    {
        startWithHosts(hosts);
        // The timer's tick, which also takes the splash away: else the mouse
        // would be over the splash.
        window->Timer1_Timer();
        // The double-click and tooltip tests send real mouse events through the window system, so
        // the window has to be active before any of them.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ui().SSTab1->setCurrentWidget(ui().lstDns->parentWidget());
        ASSERT_TRUE(ui().lstDns->isVisible());
        // Drops any boxes raised while starting, so boxes() holds only those from the test's own
        // clicks.
        prompter.clear();
    }

    // The table as "address name" lines, which shows both order and addresses.
    QByteArray table() { return test::tableListing(window->hostTable()); }

    bool saveAndReportEnabled() const
    {
        // Every one of the four commands must be on; the negative checks use saveOrReportEnabled
        // instead, so a single stray enabled command still fails them.
        return ui().cmdSave->isEnabled() && ui().mnuSave->isEnabled() && ui().cmdReport->isEnabled() &&
               ui().mnuReport->isEnabled();
    }
    bool saveOrReportEnabled() const
    {
        return ui().cmdSave->isEnabled() || ui().mnuSave->isEnabled() || ui().cmdReport->isEnabled() ||
               ui().mnuReport->isEnabled();
    }

    void clickDelete(MsgAnswer answer)
    {
        // The answer has to be queued first, because the confirmation box opens inside the click
        // handler.
        prompter.script(answer);
        QTest::mouseClick(ui().cmdDelete, Qt::LeftButton);
    }

    void expectConfirmationAsked(const ScriptedPrompter::Box &box)
    {
        EXPECT_EQ(box.text, "Delete the selected servers in the Hosts file?");
        EXPECT_EQ(box.title, "Confirmation request");
        EXPECT_EQ(box.icon, MsgIcon::Question);
        EXPECT_EQ(box.buttons, MsgButtons::YesNo);
    }

    QModelIndex item(int row) { return window->hostTable().index(row); }

    // Both clicks, presses and releases, as the window system delivers them.
    void doubleClick(QPoint inList)
    {
        QWidget *viewport = ui().lstDns->viewport();
        // The point is given in viewport coordinates and mapped to the window, because the event
        // goes to the window handle and must find its way down to the list.
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, viewport->mapTo(window.get(), inList));
    }
};

TEST_F(EditTab, DeletesTheSelectedServersAndListsThemInTheReport)
{
    open(kFiveServers);
    ASSERT_FALSE(saveOrReportEnabled());
    // Selected out of order, yet the report lists bravo before charlie: deletions are recorded in
    // table order, not selection order.
    select({2, 1});

    clickDelete(MsgAnswer::Yes);

    ASSERT_EQ(prompter.boxes().size(), 1);
    expectConfirmationAsked(prompter.boxes()[0]);
    EXPECT_EQ(table(), "192.0.2.1 alpha.example\n192.0.2.4 delta.example\n192.0.2.5 echo.example\n");
    EXPECT_EQ(window->report().names(List::Delete), (QStringList{"bravo.example", "charlie.example"}));
    EXPECT_EQ(window->report().intTotDelete(), 2);
    // Five servers less two deleted gives 3; the panel text ends in a space.
    EXPECT_EQ(window->panel1(), "Servers known: 3 ");
    EXPECT_TRUE(window->hostTable().isModified());
    EXPECT_TRUE(saveAndReportEnabled());
    EXPECT_FALSE(ui().lstDns->selectionModel()->hasSelection());
    // Deleting needs no look-ups, so the resolver is never asked.
    EXPECT_TRUE(resolver->asked.isEmpty());
}

TEST_F(EditTab, DeletingEveryServerEmptiesTheList)
{
    open(kFiveServers);
    ui().lstDns->selectAll();

    clickDelete(MsgAnswer::Yes);

    EXPECT_EQ(window->hostTable().count(), 0);
    EXPECT_EQ(ui().lstDns->model()->rowCount(), 0);
    EXPECT_EQ(
        window->report().names(List::Delete),
        (QStringList{"alpha.example", "bravo.example", "charlie.example", "delta.example", "echo.example"}));
    EXPECT_EQ(window->panel1(), "Servers known: 0 ");
    EXPECT_TRUE(saveAndReportEnabled());
}

TEST_F(EditTab, NothingSelectedIsAnError)
{
    open(kFiveServers);

    clickDelete(MsgAnswer::Yes);

    // The Yes answers the confirmation, which comes before the selection is checked; the error is
    // the second box.
    ASSERT_EQ(prompter.boxes().size(), 2);
    const ScriptedPrompter::Box &error = prompter.boxes()[1];
    EXPECT_EQ(error.text, "No items selected");
    EXPECT_EQ(error.title, "Error message");
    EXPECT_EQ(error.icon, MsgIcon::Critical);
    EXPECT_EQ(table(), kFiveServers);
    EXPECT_FALSE(window->hostTable().isModified());
    EXPECT_EQ(window->report().sum(), 0);
    EXPECT_EQ(window->panel1(), "Servers known: 5 ");
    EXPECT_FALSE(saveOrReportEnabled());
}

TEST_F(EditTab, AnsweringNoChangesNothing)
{
    open(kFiveServers);
    select({0, 3});
    // Panel 1 is not even refreshed.
    control<QLabel>("Panel1")->setText("untouched");

    clickDelete(MsgAnswer::No);

    ASSERT_EQ(prompter.boxes().size(), 1);
    expectConfirmationAsked(prompter.boxes()[0]);
    EXPECT_EQ(table(), kFiveServers);
    EXPECT_FALSE(window->hostTable().isModified());
    EXPECT_EQ(window->report().sum(), 0);
    EXPECT_EQ(window->panel1(), "untouched");
    EXPECT_FALSE(saveOrReportEnabled());
    // Answering No keeps both selected rows, while Yes clears the selection.
    EXPECT_EQ(ui().lstDns->selectionModel()->selectedRows().size(), 2);
}

// The report counts deletions, not servers.
TEST_F(EditTab, AServerDeletedTwiceIsListedTwice)
{
    open(kFiveServers);
    select({1});
    clickDelete(MsgAnswer::Yes);
    // The row is taken from add() rather than assumed, since the re-added server need not land at
    // the end; the count then goes 5, 4, 5, 4.
    const qsizetype row = window->hostTable().add("bravo.example", "192.0.2.9");
    select({int(row)});
    clickDelete(MsgAnswer::Yes);

    EXPECT_EQ(window->report().names(List::Delete), (QStringList{"bravo.example", "bravo.example"}));
    EXPECT_EQ(window->report().intTotDelete(), 2);
    EXPECT_EQ(window->hostTable().count(), 4);
}

// One double-click case: name becomes the test's suffix, row is the item clicked, text the
// expected message.
struct DblClickCase
{
    const char *name;
    QByteArray hosts;
    int row;
    QString text;
};

class DoubleClick : public EditTab, public ::testing::WithParamInterface<DblClickCase>
{
};

TEST_P(DoubleClick, ShowsTheAddressAndMakesTheServerCurrent)
{
    const DblClickCase &c = GetParam();
    open(c.hosts);
    const QByteArray before = table();

    doubleClick(ui().lstDns->visualRect(item(c.row)).center());

    ASSERT_EQ(prompter.boxes().size(), 1);
    const ScriptedPrompter::Box &box = prompter.boxes()[0];
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.title, "Ip address Information");
    EXPECT_EQ(box.icon, MsgIcon::Information);
    EXPECT_EQ(box.buttons, MsgButtons::Ok);
    // The clicked row becomes the table's current entry, with the table itself left unchanged.
    EXPECT_EQ(window->hostTable().currentEntry(), c.row);
    EXPECT_EQ(table(), before);
    EXPECT_FALSE(window->hostTable().isModified());
    EXPECT_EQ(window->report().sum(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DoubleClick,
                         ::testing::Values(DblClickCase{"only_server", "192.0.2.7 news.example.org\n", 0,
                                                        "The Ip address of news.example.org is 192.0.2.7"},
                                           DblClickCase{"last_of_several", kFiveServers, 4,
                                                        "The Ip address of echo.example is 192.0.2.5"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EditTab, DoubleClickOffTheItemsDoesNothing)
{
    open(kFiveServers);
    window->hostTable().setCurrentEntry(2);
    const QRect last = ui().lstDns->visualRect(item(4));

    // Three rows below the last item lies on no item; the handler is then also called directly
    // with an invalid index, so both paths are covered.
    doubleClick(last.center() + QPoint(0, 3 * last.height()));
    editTab()->lstDns_DblClick(QModelIndex());

    EXPECT_TRUE(prompter.boxes().isEmpty());
    EXPECT_EQ(window->hostTable().currentEntry(), 2);
}

TEST_F(EditTab, TooltipShowsTheServerUnderTheMouse)
{
    open(kFiveServers);
    QWidget *viewport = ui().lstDns->viewport();
    const QRect last = ui().lstDns->visualRect(item(4));
    // There must be room for one more row below the last item, so the second mouse move stays
    // inside the viewport yet is over no item.
    ASSERT_LT(last.bottom() + last.height(), viewport->height());

    QTest::mouseMove(viewport, ui().lstDns->visualRect(item(2)).center());
    EXPECT_EQ(ui().lstDns->toolTip(), "charlie.example");
    QTest::mouseMove(viewport, last.center() + QPoint(0, last.height()));
    // Off the items the tooltip is cleared, not left at the last server shown.
    EXPECT_EQ(ui().lstDns->toolTip(), "");
}

} // namespace
} // namespace kestrix
