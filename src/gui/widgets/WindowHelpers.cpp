#include "gui/widgets/WindowHelpers.h"

#include "gui/platform/TaskBar.h"

#include <QWidget>
#include <QWindow>

namespace kestrix {

namespace {

// Puts a window's frame back at a place once the window manager has framed
// the window: only then does Qt know how large the frame is.
class FrameReturn : public QObject
{
public:
    FrameReturn(QWindow *window, QPoint where) : QObject(window), m_where(where)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWindow *>(watched);
        if (event->type() == QEvent::Expose && window->isExposed()) {
            window->setFramePosition(m_where);
            deleteLater();
        }
        return false;
    }

private:
    QPoint m_where;
};

} // namespace

void SetAlwaysOnTop(QWidget *window, bool onTop)
{
    const bool visible = window->isVisible();
    const QPoint where = window->pos();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible) {
        window->move(where);
        window->show();
        // Qt shows the window anew, often as a new X window, and the window
        // manager places what it maps by its own rules (icewm puts it a
        // title bar lower, or a border's width up and left). The frame goes
        // back where it was once it is there.
        new FrameReturn(window->windowHandle(), where);
    }
}

void showModalBox(QWidget *box, bool onTop)
{
    // Follows the option both ways, so turning it off lets the box go too.
    SetAlwaysOnTop(box, onTop);
    box->setWindowModality(Qt::ApplicationModal);
    keepOutOfTaskBar(box);
    box->show();
    box->raise();
    box->activateWindow();
}

} // namespace kestrix
