#pragma once

#include <QtGlobal>
#include <vector>

class QAbstractItemView;

namespace kestrix {

// Makes a view's tooltip the text of the item under the mouse, updated as the
// mouse moves with no button pressed; over no item the tooltip is empty.
void tipShowsItemUnderMouse(QAbstractItemView *view);

// The rows selected in a view, in list order. Read from the selection's
// ranges: a long list with a scattered selection cannot afford to test every
// row against every range, as QItemSelectionModel::selectedRows() does.
std::vector<qsizetype> selectedRows(const QAbstractItemView *view);

} // namespace kestrix
