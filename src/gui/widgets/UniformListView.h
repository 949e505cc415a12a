#pragma once

#include <QListView>
#include <QPersistentModelIndex>

namespace kestrix {

// A list view for a flat list of a million one-line items, all of one
// height. QListView keeps the position of every row, and lays them all out
// again for each row added or removed, which makes an add to a block-list
// sized table cost tens of milliseconds. Here the place of row i is i times
// the row height, so nothing is kept per row and a change costs only the
// paint of what is on screen.
//
// It is a QListView in list mode, top to bottom, with uniform item sizes;
// wrapping, a grid, spacing, hidden rows and moving items by drag are not
// supported.
class UniformListView : public QListView
{
    Q_OBJECT

public:
    explicit UniformListView(QWidget *parent = nullptr);

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;
    void doItemsLayout() override;

protected:
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;

private:
    int rows() const;
    // Every item's size, measured on a sample item (the last, as QListView
    // does) and kept until the next layout.
    QSize itemSize() const;
    int rowHeight() const { return itemSize().height(); }
    int contentsWidth() const;
    // Rows wholly on screen at once, at least one.
    int rowsPerPage() const;
    // The row at content height `y`, or -1 past either end.
    int rowAtContentY(int y) const;

    mutable QSize m_itemSize;
    QPersistentModelIndex m_hover;
};

} // namespace kestrix
