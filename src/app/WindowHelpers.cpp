#include "app/WindowHelpers.h"

#include <QWidget>

namespace kestrix {

void SetAlwaysOnTop(QWidget *window, bool onTop)
{
    const bool visible = window->isVisible();
    const QPoint where = window->pos();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible) {
        window->move(where);
        window->show();
    }
}

} // namespace kestrix
