#include "app/WindowHelpers.h"

#include <QWidget>

namespace kestrix {

void SetAlwaysOnTop(QWidget *window, bool onTop)
{
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        window->show();
}

} // namespace kestrix
