/*
 * A list view whose rows all share one size. Every position comes from that single measured size
 * instead of from QListView's per-item layout. itemSize measures the size lazily, and
 * doItemsLayout drops it. visualRect, indexAt and rowAtContentY turn rows into content pixels and
 * back. verticalOffset hides whether the scroll bar counts rows or pixels, so scrolling, hit tests
 * and selection work the same in both modes. paintEvent draws only the rows that the exposed area
 * crosses.
 */
#include "gui/widgets/UniformListView.h"

#include <QHoverEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace kestrix {

UniformListView::UniformListView(QWidget *parent) : QListView(parent)
{
    // Tells QListView too that items share one size, which every method here assumes.
    setUniformItemSizes(true);
}

int UniformListView::rows() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

QSize UniformListView::itemSize() const
{
    // The measured size is kept until doItemsLayout clears it.
    if (m_itemSize.isValid())
        return m_itemSize;
    QSize size;
    if (const int n = rows(); n > 0) {
        // The last row is measured as the sample, since every row is taken to be the same size.
        const QModelIndex sample = model()->index(n - 1, modelColumn(), rootIndex());
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        if (const QAbstractItemDelegate *delegate = itemDelegateForIndex(sample))
            size = delegate->sizeHint(option, sample);
    }
    if (size.height() > 0) {
        // A negative width is kept as 0. Only a positive height counts as a measurement worth
        // keeping.
        m_itemSize = QSize(std::max(0, size.width()), size.height());
        return m_itemSize;
    }
    // Nothing to measure yet: a guess, not kept, so that the first row to
    // come is measured.
    return QSize(0, std::max(1, fontMetrics().height()));
}

int UniformListView::contentsWidth() const
{
    // Rows are at least as wide as the viewport, so a row's highlight and hit area fill it.
    return std::max(itemSize().width(), viewport()->width());
}

int UniformListView::rowsPerPage() const
{
    // At least 1, so paging still moves when the viewport is shorter than a row.
    return std::max(1, viewport()->height() / rowHeight());
}

int UniformListView::rowAtContentY(int y) const
{
    // Maps a y in content pixels to a row, or to -1 before the first row or past the last. With 20
    // px rows, y 45 is row 2.
    if (y < 0)
        return -1;
    const qint64 row = y / rowHeight();
    return row < rows() ? int(row) : -1;
}

int UniformListView::verticalOffset() const
{
    const int value = verticalScrollBar()->value();
    // In per-item mode the scroll bar counts rows: a value of 5 with 20 px rows is an offset of
    // 100 px.
    return verticalScrollMode() == ScrollPerItem ? value * rowHeight() : value;
}

int UniformListView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

QRect UniformListView::visualRect(const QModelIndex &index) const
{
    // Only indexes of this model, under the root and in the shown column have a place in the view.
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() ||
        index.column() != modelColumn())
        return {};
    // Each row spans the whole contents width. Its top is the row number times the row height,
    // less the scroll offset.
    return QRect(-horizontalOffset(), index.row() * rowHeight() - verticalOffset(), contentsWidth(),
                 rowHeight());
}

QModelIndex UniformListView::indexAt(const QPoint &point) const
{
    const int x = point.x() + horizontalOffset();
    // Points left or right of the rows hit nothing.
    if (x < 0 || x >= contentsWidth())
        return {};
    const int row = rowAtContentY(point.y() + verticalOffset());
    return row < 0 ? QModelIndex() : model()->index(row, modelColumn(), rootIndex());
}

void UniformListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const QRect rect = visualRect(index);
    if (!rect.isValid())
        return;
    // An item that is already wholly shown is only repainted.
    if (hint == EnsureVisible && viewport()->rect().contains(rect)) {
        viewport()->update(rect);
        return;
    }
    const int row = index.row();
    const int page = rowsPerPage();
    // Per-item mode works in rows. With a page of 10 and row 0 at the top, EnsureVisible for row
    // 15 sets the top to 15 - 10 + 1 = 6, so rows 6 to 15 show. PositionAtCenter for row 15 sets
    // it to 15 - 4 = 11.
    if (verticalScrollMode() == ScrollPerItem) {
        const int top = verticalScrollBar()->value();
        int value = top;
        switch (hint) {
        case EnsureVisible:
            if (row < top)
                value = row;
            else if (row >= top + page)
                value = row - page + 1;
            break;
        case PositionAtTop:
            value = row;
            break;
        case PositionAtBottom:
            value = row - page + 1;
            break;
        case PositionAtCenter:
            value = row - (page - 1) / 2;
            break;
        }
        verticalScrollBar()->setValue(value);
        return;
    }
    // Pixel mode works in content pixels. With 20 px rows and a 100 px viewport at offset 0,
    // EnsureVisible for row 10 gives 220 - 100 = 120. The scroll bar clamps any value outside its
    // range.
    const int itemTop = row * rowHeight();
    const int itemBottom = itemTop + rowHeight();
    const int height = viewport()->height();
    const int offset = verticalOffset();
    int value = offset;
    switch (hint) {
    case EnsureVisible:
        if (itemTop < offset)
            value = itemTop;
        else if (itemBottom > offset + height)
            value = itemBottom - height;
        break;
    case PositionAtTop:
        value = itemTop;
        break;
    case PositionAtBottom:
        value = itemBottom - height;
        break;
    case PositionAtCenter:
        value = itemTop - (height - rowHeight()) / 2;
        break;
    }
    verticalScrollBar()->setValue(value);
}

void UniformListView::doItemsLayout()
{
    // The model, the font or the style may have changed the items' size;
    // nothing else needs laying out. QListView's own layout is passed over.
    m_itemSize = QSize();
    QAbstractItemView::doItemsLayout();
}

void UniformListView::updateGeometries()
{
    const int n = rows();
    const QSize viewportSize = viewport()->size();
    // An empty list, or a view with no size, has nothing to scroll.
    if (n <= 0 || geometry().isEmpty()) {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
    } else {
        const int height = rowHeight();
        if (verticalScrollMode() == ScrollPerItem) {
            const int page = rowsPerPage();
            verticalScrollBar()->setSingleStep(1);
            verticalScrollBar()->setPageStep(page);
            // The range stops where the last page is full: 100 rows with a page of 10 give 0 to
            // 90.
            verticalScrollBar()->setRange(0, std::max(0, n - page));
        } else {
            verticalScrollBar()->setSingleStep(height);
            verticalScrollBar()->setPageStep(viewportSize.height());
            // The total height is taken in 64 bits, since the row count times the row height can
            // pass the int range.
            const qint64 total = qint64(n) * height;
            verticalScrollBar()->setRange(0, int(std::max<qint64>(0, total - viewportSize.height())));
        }
        // One step the width of an item, as QListView steps.
        horizontalScrollBar()->setSingleStep(std::max(1, itemSize().width()));
        horizontalScrollBar()->setPageStep(viewportSize.width());
        // With the horizontal bar turned off the range is 0, and wide items are cut at the
        // viewport's edge.
        horizontalScrollBar()->setRange(0, horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                                               ? 0
                                               : std::max(0, itemSize().width() - viewportSize.width()));
    }
    QAbstractItemView::updateGeometries();
}

void UniformListView::scrollContentsBy(int dx, int dy)
{
    // In per-item mode the scroll bar's change is counted in rows, so it is turned into pixels
    // before the viewport moves.
    if (verticalScrollMode() == ScrollPerItem)
        dy *= rowHeight();
    viewport()->scroll(dx, dy);
}

bool UniformListView::viewportEvent(QEvent *event)
{
    // The view tracks the item under the mouse for itself, out of reach;
    // the paint needs it too.
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        // Kept as a persistent index, so it follows the row if the model moves rows between
        // events.
        m_hover = indexAt(static_cast<QHoverEvent *>(event)->position().toPoint());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        m_hover = QPersistentModelIndex();
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void UniformListView::paintEvent(QPaintEvent *event)
{
    if (!model())
        return;
    const QRect area = event->rect();
    // Only rows the exposed area crosses are painted. At offset 100 with 20 px rows, an area from
    // 0 to 59 gives rows 5 to 7. An area starting below the last row paints nothing.
    const int first = rowAtContentY(std::max(0, area.top() + verticalOffset()));
    if (first < 0)
        return;
    const int last = std::min(rows() - 1, (area.bottom() + verticalOffset()) / rowHeight());

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The view's own state is the base that each row starts from again, so one row's flags never
    // leak into the next.
    const QStyle::State state = option.state;
    const bool enabled = state & QStyle::State_Enabled;
    const QModelIndex current = currentIndex();
    // Focus is drawn only on the current index, and only while the view or its viewport has focus.
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QItemSelectionModel *selections = selectionModel();
    QPainter painter(viewport());
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
        option.rect = visualRect(index);
        option.state = state;
        if (selections && selections->isSelected(index))
            option.state |= QStyle::State_Selected;
        // Only in an enabled view can a single row be drawn disabled, with the disabled colour
        // group.
        if (enabled) {
            const bool itemEnabled = model()->flags(index) & Qt::ItemIsEnabled;
            if (!itemEnabled)
                option.state &= ~QStyle::State_Enabled;
            option.palette.setCurrentColorGroup(itemEnabled ? QPalette::Normal : QPalette::Disabled);
        }
        if (focus && index == current) {
            option.state |= QStyle::State_HasFocus;
            if (this->state() == EditingState)
                option.state |= QStyle::State_Editing;
        }
        // Hover comes from m_hover, which viewportEvent keeps up to date.
        option.state.setFlag(QStyle::State_MouseOver, index == m_hover);
        // Odd rows get the alternate background.
        if (alternatingRowColors())
            option.features.setFlag(QStyleOptionViewItem::Alternate, row % 2 == 1);
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

QModelIndex UniformListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int n = rows();
    if (n <= 0)
        return {};
    const QModelIndex current = currentIndex();
    // With no current item, any move lands on the first row.
    if (!current.isValid())
        return model()->index(0, modelColumn(), rootIndex());
    int row = current.row();
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= rowsPerPage();
        break;
    case MovePageDown:
        row += rowsPerPage();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = n - 1;
        break;
    case MoveLeft:
    // A one-column list has no sideways move, so the row stays where it is.
    case MoveRight:
        break;
    }
    // Every result is clamped into the list: a page down of 10 from row 95 of 100 lands on row 99.
    return model()->index(std::clamp(row, 0, n - 1), modelColumn(), rootIndex());
}

void UniformListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    const QRect r = rect.normalized();
    QItemSelection selection;
    // The rows from the one under the rectangle's first corner to the one
    // under its last; a click selects the one row it hits.
    const QModelIndex from = indexAt(r.topLeft());
    const QModelIndex to = indexAt(r.bottomRight());
    // A corner past the last row or outside the rows' width leaves the selection empty. The empty
    // selection is still passed on, so a clearing command still clears.
    if (from.isValid() && to.isValid()) {
        const int top = std::min(from.row(), to.row());
        const int bottom = std::max(from.row(), to.row());
        selection.select(model()->index(top, modelColumn(), rootIndex()),
                         model()->index(bottom, modelColumn(), rootIndex()));
    }
    selectionModel()->select(selection, command);
}

QRegion UniformListView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const QRect visible = viewport()->rect();
    for (const QItemSelectionRange &range : selection) {
        // Ranges under another parent, or not covering the shown column, have no place in this
        // view.
        if (range.parent() != rootIndex() || range.left() > modelColumn() || range.right() < modelColumn())
            continue;
        const QRect top = visualRect(model()->index(range.top(), modelColumn(), rootIndex()));
        const QRect bottom = visualRect(model()->index(range.bottom(), modelColumn(), rootIndex()));
        // The rows of a range are contiguous, so the rectangle spanning its first and last row
        // covers all of them. Only the part inside the viewport counts.
        const QRect covered = top.united(bottom).intersected(visible);
        if (!covered.isEmpty())
            region += covered;
    }
    return region;
}

} // namespace kestrix
