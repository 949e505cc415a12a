#include "gui/maintain/frmReport.h"

#include "base/maintain/ReportData.h"
#include "gui/platform/Twips.h"
#include "gui/widgets/ListHelpers.h"
#include "support/QtPrinters.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

namespace kestrix {
namespace {

using List = ReportData::List;

// What a list view shows, row by row, as its model gives it.
QStringList texts(const QAbstractItemView *view)
{
    const QAbstractItemModel *model = view->model();
    QStringList all;
    for (int i = 0; i < model->rowCount(); ++i)
        all.append(model->index(i, 0).data().toString());
    return all;
}

void appendMany(ReportData &data, List list, int count)
{
    for (int i = 0; i < count; ++i)
        data.append(list, QStringLiteral("host%1.example").arg(i));
}

// A mouse move over the view's viewport, as the window system would send it.
void moveOver(QAbstractItemView *view, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent move(QEvent::MouseMove, pos, view->viewport()->mapToGlobal(pos), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
}

class ReportWindow : public ::testing::Test
{
protected:
    void TearDown() override { QToolTip::hideText(); }

    frmReport &open()
    {
        window = std::make_unique<frmReport>(data);
        return *window;
    }

    QListView *listOf(List list) const
    {
        switch (list) {
        case List::Add:
            return window->lstAdd;
        case List::NotFound:
            return window->lstNotFound;
        case List::Verify:
            return window->lstVerify;
        case List::Delete:
            return window->lstDelete;
        }
        return nullptr;
    }

    ReportData data;
    std::unique_ptr<frmReport> window;
};

constexpr List allLists[] = {List::Add, List::NotFound, List::Verify, List::Delete};

TEST_F(ReportWindow, ControlsHaveTheirNamesCaptionsAndColours)
{
    open();
    const QColor green(0, 64, 0);
    const QColor red(128, 0, 0);
    const struct
    {
        const char *name;
        const char *frame;
        const char *text;
        QColor colour;
    } labels[] = {
        {"lblAdd", "Frame1", "Servers added: ", green},         {"lblTotAdd", "Frame1", "None", green},
        {"lblNotFound", "Frame1", "Servers not found: ", red},  {"lblTotNotFound", "Frame1", "None", red},
        {"lblVerified", "Frame2", "Servers verified: ", green}, {"lblTotVerified", "Frame2", "None", green},
        {"lblDeleted", "Frame2", "Servers deleted: ", red},     {"lblTotDeleted", "Frame2", "None", red},
    };
    for (const auto &l : labels) {
        auto *label = window->findChild<QLabel *>(l.name);
        ASSERT_NE(label, nullptr) << l.name;
        EXPECT_EQ(label->parentWidget()->objectName(), l.frame) << l.name;
        EXPECT_EQ(label->text(), l.text) << l.name;
        EXPECT_EQ(label->palette().color(QPalette::WindowText), l.colour) << l.name;
    }
    const std::pair<const char *, const char *> children[] = {
        {"imgAdd", "Frame1"},      {"lstAdd", "Frame1"},      {"imgNotFound", "Frame1"},
        {"lstNotFound", "Frame1"}, {"imgVerified", "Frame2"}, {"lstVerify", "Frame2"},
        {"imgDeleted", "Frame2"},  {"lstDelete", "Frame2"}};
    for (const auto &[name, frame] : children) {
        auto *child = window->findChild<QWidget *>(name);
        ASSERT_NE(child, nullptr) << name;
        EXPECT_EQ(child->parentWidget()->objectName(), frame) << name;
        if (auto *picture = qobject_cast<QLabel *>(child)) {
            EXPECT_FALSE(picture->pixmap().isNull()) << name;
        }
    }
    EXPECT_EQ(window->findChild<QGroupBox *>("Frame1")->title(), "Add");
    EXPECT_EQ(window->findChild<QGroupBox *>("Frame2")->title(), "Edit");
    auto *done = window->findChild<QPushButton *>("cmdDone");
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->text(), "&Cancel");
    EXPECT_EQ(done->toolTip(), "Close tihs window");
    EXPECT_TRUE(done->isDefault());
    EXPECT_EQ(window->windowTitle(), "Report");
    EXPECT_EQ(window->objectName(), "frmReport");

    // A title bar and nothing else on it.
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    for (Qt::WindowType box : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                               Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
        EXPECT_FALSE(flags.testFlag(box)) << box;
    const Twips &tw = Twips::standard();
    EXPECT_EQ(window->pos(), QPoint(tw.x(3648), tw.y(2100)));
}

struct TotalsCase
{
    qint64 counts[4]; // Add, NotFound, Verify, Delete
    const char *shown[4];
};

void PrintTo(const TotalsCase &c, std::ostream *os)
{
    *os << c.counts[0] << ' ' << c.counts[1] << ' ' << c.counts[2] << ' ' << c.counts[3];
}

class ReportTotals : public ReportWindow, public ::testing::WithParamInterface<TotalsCase>
{
};

// Each total label shows its own counter: "None" for nothing, else plain digits.
TEST_P(ReportTotals, ShowNoneOrTheCount)
{
    const TotalsCase &c = GetParam();
    for (int i = 0; i < 4; ++i)
        appendMany(data, allLists[i], int(c.counts[i]));
    open().showTotals();
    const QLabel *totals[] = {window->lblTotAdd, window->lblTotNotFound, window->lblTotVerified,
                              window->lblTotDeleted};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(totals[i]->text(), c.shown[i]) << totals[i]->objectName().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportTotals,
                         ::testing::Values(TotalsCase{{0, 0, 0, 0}, {"None", "None", "None", "None"}},
                                           TotalsCase{{1, 0, 3, 2}, {"1", "None", "3", "2"}},
                                           TotalsCase{{0, 12345, 0, 1}, {"None", "12345", "None", "1"}}));

// The lists show what the data held when the window was made, and then
// follow it in its order, which ignores case and keeps equal names in turn.
TEST_F(ReportWindow, ListsFollowTheDataInOrder)
{
    data.append(List::Add, "news.example.org");
    data.append(List::Add, "ftp.example.org");
    data.append(List::Delete, "b.example");
    open();
    EXPECT_EQ(texts(window->lstAdd), QStringList({"ftp.example.org", "news.example.org"}));

    data.append(List::Add, "Mail.example.org");
    data.append(List::Add, "FTP.example.org");
    data.append(List::NotFound, "z.example");
    data.append(List::NotFound, "A.example");
    data.append(List::Verify, "www.example");
    data.append(List::Verify, "www.example");
    data.append(List::Delete, "a.example");
    EXPECT_EQ(texts(window->lstAdd),
              QStringList({"ftp.example.org", "FTP.example.org", "Mail.example.org", "news.example.org"}));
    for (List list : allLists)
        EXPECT_EQ(texts(listOf(list)), data.names(list)) << int(list);
}

// What Qt's model tester finds wrong with a model as it changes.
QStringList modelFaults;

void keepModelFaults(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && qstrcmp(context.category, "qt.modeltest") == 0)
        modelFaults.append(message);
}

// While the window is shown, each list's model tells its views of a name
// before and after it goes in, at the row it takes, with the row not there
// yet before and there after; the other lists' models stay quiet, and Qt's
// model tester finds nothing amiss.
TEST_F(ReportWindow, ModelsAnnounceEachNameAtItsRow)
{
    data.append(List::Verify, "m.example");
    open().show();
    modelFaults.clear();
    const QtMessageHandler before = qInstallMessageHandler(keepModelFaults);
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    for (List list : allLists)
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            listOf(list)->model(), QAbstractItemModelTester::FailureReportingMode::Warning));

    QAbstractItemModel *verified = listOf(List::Verify)->model();
    QList<int> rowsBefore;
    QList<int> rowsAfter;
    QObject::connect(verified, &QAbstractItemModel::rowsAboutToBeInserted,
                     [&] { rowsBefore.append(verified->rowCount()); });
    QObject::connect(verified, &QAbstractItemModel::rowsInserted,
                     [&] { rowsAfter.append(verified->rowCount()); });
    QSignalSpy about(verified, &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy inserted(verified, &QAbstractItemModel::rowsInserted);
    QSignalSpy notFound(listOf(List::NotFound)->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy added(listOf(List::Add)->model(), &QAbstractItemModel::rowsAboutToBeInserted);

    for (const char *name : {"z.example", "a.example", "M.example", "m.EXAMPLE", "b.example"})
        data.append(List::Verify, QString::fromLatin1(name));
    data.append(List::NotFound, "n.example");
    qInstallMessageHandler(before);

    const int rows[] = {1, 0, 2, 3, 1};
    ASSERT_EQ(about.size(), 5);
    ASSERT_EQ(inserted.size(), 5);
    for (int i = 0; i < 5; ++i) {
        for (const QSignalSpy *spy : {&about, &inserted}) {
            EXPECT_FALSE(spy->at(i).at(0).toModelIndex().isValid()) << i;
            EXPECT_EQ(spy->at(i).at(1).toInt(), rows[i]) << i;
            EXPECT_EQ(spy->at(i).at(2).toInt(), rows[i]) << i;
        }
    }
    EXPECT_EQ(rowsBefore, (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(rowsAfter, (QList<int>{2, 3, 4, 5, 6}));
    ASSERT_EQ(notFound.size(), 1);
    EXPECT_EQ(notFound.at(0).at(1).toInt(), 0);
    EXPECT_EQ(added.size(), 0);
    EXPECT_EQ(modelFaults, QStringList());
    EXPECT_EQ(texts(listOf(List::Verify)),
              QStringList({"a.example", "b.example", "m.example", "M.example", "m.EXAMPLE", "z.example"}));
}

// Hidden, as the program keeps it between showings, the window follows
// nothing: a pass of a hundred thousand names costs it nothing. Shown again,
// it holds every name in its place.
TEST_F(ReportWindow, AHiddenWindowCatchesUpWhenShown)
{
    data.append(List::Add, "b.example");
    frmReport &report = open();
    report.show();
    report.hide();
    QSignalSpy inserted(listOf(List::Add)->model(), &QAbstractItemModel::rowsInserted);
    for (const char *name : {"c.example", "a.example"})
        data.append(List::Add, QString::fromLatin1(name));
    data.append(List::Delete, "d.example");
    EXPECT_EQ(inserted.size(), 0);

    report.show();
    EXPECT_EQ(texts(listOf(List::Add)), QStringList({"a.example", "b.example", "c.example"}));
    EXPECT_EQ(texts(listOf(List::Delete)), QStringList({"d.example"}));
    data.append(List::Add, "e.example");
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(texts(listOf(List::Add)).last(), "e.example");
}

struct CloseCase
{
    const char *how;
    std::function<void(frmReport &)> close;
};

void PrintTo(const CloseCase &c, std::ostream *os)
{
    *os << c.how;
}

class ReportClosing : public ReportWindow, public ::testing::WithParamInterface<CloseCase>
{
};

// Every way out only hides the window: it stays, its lists keep their names
// and take new ones, and the next showTotals brings the totals up to date.
TEST_P(ReportClosing, OnlyHidesTheWindow)
{
    data.append(List::Add, "b.example");
    QPointer<frmReport> report = &open();
    report->showTotals();
    report->setWindowModality(Qt::ApplicationModal);
    report->show();
    ASSERT_EQ(QApplication::activeModalWidget(), report.data());

    GetParam().close(*report);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (report.isNull())
        (void)window.release();
    ASSERT_FALSE(report.isNull());
    EXPECT_TRUE(report->isHidden());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(texts(report->lstAdd), QStringList({"b.example"}));

    data.append(List::Add, "a.example");
    data.append(List::Verify, "c.example");
    report->showTotals();
    report->show();
    EXPECT_EQ(texts(report->lstAdd), QStringList({"a.example", "b.example"}));
    EXPECT_EQ(texts(report->lstVerify), QStringList({"c.example"}));
    EXPECT_EQ(report->lblTotAdd->text(), "2");
    EXPECT_EQ(report->lblTotVerified->text(), "1");
    EXPECT_EQ(report->lblTotDeleted->text(), "None");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ReportClosing,
    ::testing::Values(CloseCase{"cmdDone",
                                [](frmReport &w) { QTest::mouseClick(w.cmdDone, Qt::LeftButton); }},
                      CloseCase{"Enter", [](frmReport &w) { QTest::keyClick(&w, Qt::Key_Return); }},
                      CloseCase{"Esc", [](frmReport &w) { QTest::keyClick(&w, Qt::Key_Escape); }},
                      CloseCase{"window manager", [](frmReport &w) { w.close(); }}),
    [](const auto &info) {
        QString name = QString::fromLatin1(info.param.how);
        return name.remove(u' ').toStdString();
    });

// Every list's tooltip names the item under the mouse, and is what shows.
TEST_F(ReportWindow, ListTooltipsNameTheItemUnderTheMouse)
{
    for (List list : allLists) {
        data.append(list, "b.example");
        data.append(list, "a.example");
    }
    open().show();
    for (List list : allLists) {
        QListView *view = listOf(list);
        const QPoint second = view->visualRect(view->model()->index(1, 0)).center();
        const QPoint empty(second.x(), view->viewport()->height() - 2);
        ASSERT_FALSE(view->indexAt(empty).isValid());

        moveOver(view, second);
        EXPECT_EQ(view->toolTip(), "b.example") << int(list);

        QHelpEvent help(QEvent::ToolTip, second, view->viewport()->mapToGlobal(second));
        EXPECT_TRUE(QApplication::sendEvent(view->viewport(), &help)) << int(list);
        EXPECT_EQ(QToolTip::text(), "b.example") << int(list);

        // A drag leaves the tooltip alone.
        moveOver(view, view->visualRect(view->model()->index(0, 0)).center(), Qt::LeftButton);
        EXPECT_EQ(view->toolTip(), "b.example") << int(list);
        moveOver(view, empty, Qt::LeftButton);
        EXPECT_EQ(view->toolTip(), "b.example") << int(list);

        moveOver(view, empty);
        EXPECT_EQ(view->toolTip(), "") << int(list);
        QHelpEvent nothing(QEvent::ToolTip, empty, view->viewport()->mapToGlobal(empty));
        QApplication::sendEvent(view->viewport(), &nothing);
        // It fades rather than vanishes; one that stayed would stay for seconds.
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 1000)) << int(list);
    }
}

// The main window's name list is a plain view over a model, which may carry
// tips of its own; the name under the mouse wins over them.
TEST(ItemUnderMouseTip, WorksForAnyItemView)
{
    QStandardItemModel model;
    for (const char *name : {"one.example", "two.example"}) {
        auto *item = new QStandardItem(QString::fromLatin1(name));
        item->setToolTip(QStringLiteral("the model's own tip"));
        model.appendRow(item);
    }
    QListView view;
    view.setModel(&model);
    view.resize(200, 200);
    tipShowsItemUnderMouse(&view);
    view.show();
    EXPECT_TRUE(view.viewport()->hasMouseTracking());
    const QPoint second = view.visualRect(model.index(1, 0)).center();
    moveOver(&view, second);
    EXPECT_EQ(view.toolTip(), "two.example");
    QHelpEvent help(QEvent::ToolTip, second, view.viewport()->mapToGlobal(second));
    QApplication::sendEvent(view.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), "two.example");
    QToolTip::hideText();
    moveOver(&view, QPoint(5, 190));
    EXPECT_EQ(view.toolTip(), "");
}

class ReportLayout : public ReportWindow, public ::testing::WithParamInterface<double>
{
};

// With a font wider than the layout was drawn for, and totals longer than
// "None", no caption is cut off, nothing in a frame covers anything else and
// everything lies inside the window, whose size stays fixed.
TEST_P(ReportLayout, FitsItsCaptions)
{
    // The layout's scale stays the one of the font the program started with.
    Twips::standard();
    const QFont before = QApplication::font();
    QFont wider = before;
    wider.setPointSizeF(before.pointSizeF() * GetParam());
    QApplication::setFont(wider);
    appendMany(data, List::Add, 12345);
    appendMany(data, List::Verify, 2);
    data.noteKept({3, 12, 0, 2, 0});
    open().showTotals();
    window->show();
    QApplication::setFont(before);

    const auto rectIn = [](const QWidget *w) { return w->geometry(); };
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // A label that wraps its text is measured by its height below.
        if (!label->text().isEmpty() && !label->wordWrap()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
        }
    }
    for (QGroupBox *frame : {window->Frame1, window->Frame2}) {
        const QList<QWidget *> controls = frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(controls.size(), 8);
        for (int i = 0; i < controls.size(); ++i) {
            EXPECT_TRUE(frame->contentsRect().contains(rectIn(controls[i])))
                << controls[i]->objectName().toStdString();
            for (int j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(rectIn(controls[i]).intersects(rectIn(controls[j])))
                    << controls[i]->objectName().toStdString() << " covers "
                    << controls[j]->objectName().toStdString();
        }
    }
    const QWidget *top[] = {window->Frame1, window->Frame2, window->cmdDone, window->lblKept};
    for (const QWidget *w : top)
        EXPECT_TRUE(window->rect().contains(w->geometry())) << w->objectName().toStdString();
    EXPECT_FALSE(window->Frame1->geometry().intersects(window->Frame2->geometry()));
    // What verify left alone: one line for each reason, under the frames.
    EXPECT_TRUE(window->lblKept->isVisible());
    EXPECT_EQ(window->lblKept->text().count(u'\n'), 2);
    EXPECT_GT(window->lblKept->y(), window->Frame2->geometry().bottom());
    EXPECT_GE(window->lblKept->height(), window->lblKept->heightForWidth(window->lblKept->width()));
    EXPECT_FALSE(window->Frame1->geometry().intersects(window->cmdDone->geometry()));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->size(), window->minimumSize());
}

INSTANTIATE_TEST_SUITE_P(FontScales, ReportLayout, ::testing::Values(1.0, 1.6));

} // namespace
} // namespace kestrix
