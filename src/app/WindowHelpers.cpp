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

void showModalBox(QWidget *box, bool onTop)
{
    // Follows the option both ways, so turning it off lets the box go too.
    SetAlwaysOnTop(box, onTop);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace kestrix
