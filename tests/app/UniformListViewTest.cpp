#include "gui/widgets/UniformListView.h"

#include <QAbstractListModel>
#include <QImage>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace kestrix {
namespace {

// As many rows as a block list has, with no text stored for them.
class CountedRows : public QAbstractListModel
{
public:
    explicit CountedRows(int rows) : m_rows(rows) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return QStringLiteral("server%1.example.org").arg(index.row());
    }
    void insertAt(int row)
    {
        beginInsertRows({}, row, row);
        ++m_rows;
        endInsertRows();
    }

private:
    int m_rows;
};

template <typename View>
std::unique_ptr<View> shownView(QAbstractItemModel *model, QAbstractItemView::ScrollMode mode)
{
    auto view = std::make_unique<View>();
    view->setModel(model);
    view->setUniformItemSizes(true);
    view->setSelectionMode(QAbstractItemView::MultiSelection);
    view->setVerticalScrollMode(mode);
    view->resize(217, 170);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    return view;
}

int topRow(const QAbstractItemView &view)
{
    return view.indexAt(QPoint(5, 1)).row();
}

class UniformListViewModes : public ::testing::TestWithParam<QAbstractItemView::ScrollMode>
{
};

// The view keeps no per-row layout: every row's place is worked out, so
// the working out must hold far down a long list, wherever it is scrolled.
TEST_P(UniformListViewModes, FindsAndScrollsToRowsOfALongList)
{
    CountedRows model(1'000'000);
    auto view = shownView<UniformListView>(&model, GetParam());
    const int height = view->visualRect(model.index(0)).height();
    ASSERT_GT(height, 0);

    view->scrollTo(model.index(600'000), QAbstractItemView::PositionAtTop);
    EXPECT_EQ(topRow(*view), 600'000);
    for (const int row : {600'000, 600'003}) {
        const QRect rect = view->visualRect(model.index(row));
        EXPECT_EQ(rect.height(), height);
        EXPECT_EQ(view->indexAt(rect.center()).row(), row);
    }

    // A row below the page comes up to its bottom edge; one above to the top.
    const QModelIndex below = model.index(600'050);
    view->scrollTo(below);
    EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(below)));
    EXPECT_FALSE(view->viewport()->rect().contains(view->visualRect(model.index(600'050 - 20))));
    view->scrollTo(model.index(10));
    EXPECT_EQ(topRow(*view), 10);

    view->scrollTo(model.index(999'999));
    EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(model.index(999'999))));
    EXPECT_FALSE(
        view->indexAt(view->visualRect(model.index(999'999)).center() + QPoint(0, height)).isValid());

    // Keys move the current row by one, by a page, and to either end.
    view->setCurrentIndex(model.index(500));
    QTest::keyClick(view.get(), Qt::Key_PageDown);
    const int page = view->currentIndex().row() - 500;
    EXPECT_GT(page, 1);
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(view->currentIndex().row(), 501 + page);
    QTest::keyClick(view.get(), Qt::Key_End);
    EXPECT_EQ(view->currentIndex().row(), 999'999);
    EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(view->currentIndex())));
    QTest::keyClick(view.get(), Qt::Key_Home);
    EXPECT_EQ(topRow(*view), 0);
}

// A row added while the list is scrolled far down leaves the list where it
// was, and a click selects the row under the mouse.
TEST_P(UniformListViewModes, AddKeepsThePlaceAndClicksSelect)
{
    CountedRows model(200'000);
    auto view = shownView<UniformListView>(&model, GetParam());
    view->scrollTo(model.index(150'000), QAbstractItemView::PositionAtTop);
    const int scrolled = view->verticalScrollBar()->value();

    model.insertAt(199'000);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(topRow(*view), 150'000);

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model.index(150'002)).center());
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), 150'002);
}

INSTANTIATE_TEST_SUITE_P(Modes, UniformListViewModes,
                         ::testing::Values(QAbstractItemView::ScrollPerItem,
                                           QAbstractItemView::ScrollPerPixel),
                         [](const auto &info) {
                             return info.param == QAbstractItemView::ScrollPerItem ? "per_item" : "per_pixel";
                         });

// It must look like the QListView it stands in for: same rows at the same
// places, selected, current and scrolled alike. (Scrolling by pixels,
// QListView leaves its range as it was before the horizontal scroll bar
// came, so there only the rows are compared.)
TEST(UniformListView, PaintsAsAQListViewDoes)
{
    QStringList names;
    for (int i = 0; i < 300; ++i)
        names << (i % 7 ? QStringLiteral("host%1.example.org").arg(i) : QStringLiteral("A.example.org"));
    names << QStringLiteral("the-longest-name-of-them-all-which-is-wider-than-the-list.example.org");
    QStringListModel model(names);
    for (const auto mode : {QAbstractItemView::ScrollPerItem, QAbstractItemView::ScrollPerPixel}) {
        SCOPED_TRACE(mode == QAbstractItemView::ScrollPerItem ? "per item" : "per pixel");
        auto ours = shownView<UniformListView>(&model, mode);
        auto theirs = shownView<QListView>(&model, mode);
        for (QListView *view : {static_cast<QListView *>(ours.get()), theirs.get()}) {
            view->selectionModel()->select(model.index(123), QItemSelectionModel::Select);
            view->selectionModel()->select(model.index(125), QItemSelectionModel::Select);
            view->setCurrentIndex(model.index(126));
            view->scrollTo(model.index(120), QAbstractItemView::PositionAtTop);
            view->horizontalScrollBar()->setValue(7);
        }
        EXPECT_EQ(ours->visualRect(model.index(124)), theirs->visualRect(model.index(124)));
        EXPECT_EQ(ours->viewport()->grab().toImage(), theirs->viewport()->grab().toImage());
        if (mode == QAbstractItemView::ScrollPerItem) {
            EXPECT_EQ(ours->grab().toImage(), theirs->grab().toImage());
        }
    }
}

} // namespace
} // namespace kestrix
