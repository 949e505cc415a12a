#include "gui/widgets/ListHelpers.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>

namespace kestrix {

namespace {

// Lives on the view's viewport, which is where the mouse and tooltip events
// of an item view arrive.
class ItemUnderMouseTip : public QObject
{
public:
    explicit ItemUnderMouseTip(QAbstractItemView *view) : QObject(view), m_view(view) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove) {
            const auto *move = static_cast<QMouseEvent *>(event);
            // A drag (selecting or scrolling) keeps the tip of the item it
            // started on.
            if (move->buttons() == Qt::NoButton) {
                const QModelIndex under = m_view->indexAt(move->position().toPoint());
                m_view->setToolTip(under.isValid() ? under.data(Qt::DisplayRole).toString() : QString());
            }
        } else if (event->type() == QEvent::ToolTip) {
            // The view would ask its model for a per-item tip and pass over
            // the widget's own, so the view never sees this event.
            const auto *help = static_cast<QHelpEvent *>(event);
            if (m_view->toolTip().isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), m_view->toolTip(), m_view);
            return true;
        }
        return false;
    }

private:
    QAbstractItemView *m_view;
};

} // namespace

void tipShowsItemUnderMouse(QAbstractItemView *view)
{
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(new ItemUnderMouseTip(view));
}

std::vector<qsizetype> selectedRows(const QAbstractItemView *view)
{
    std::vector<qsizetype> rows;
    for (const QItemSelectionRange &range : view->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace kestrix
