#pragma once

class QAbstractItemView;

namespace kestrix {

// Makes a view's tooltip the text of the item under the mouse, updated as the
// mouse moves with no button pressed; over no item the tooltip is empty.
void tipShowsItemUnderMouse(QAbstractItemView *view);

} // namespace kestrix
