#include "gui/widgets/WindowHelpers.h"

#include "gui/platform/TaskBar.h"

#include <cmath>

#include <QEvent>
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

// Realigns its frame as it shows, where the window's layout is final.
class DevicePixelEdges : public QObject
{
public:
    explicit DevicePixelEdges(QWidget *frame) : QObject(frame), m_designed(frame->geometry()) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            realign(static_cast<QWidget *>(watched));
        return false;
    }

private:
    void realign(QWidget *frame) const
    {
        const qreal ratio = frame->devicePixelRatioF();
        // Where the designed place lies in the window, whose own origin is
        // on a whole device pixel.
        const QPoint offset = frame->parentWidget()->mapTo(frame->window(), QPoint());
        const auto onWhole = [ratio](int from, int offset) {
            for (int step = 0; step < 4; ++step) {
                const qreal device = (from + step + offset) * ratio;
                if (qFuzzyCompare(device, std::round(device)))
                    return from + step;
            }
            return from;
        };
        QRect placed = m_designed;
        placed.setTop(onWhole(m_designed.top(), offset.y()));
        placed.setLeft(onWhole(m_designed.left(), offset.x()));
        frame->setGeometry(placed);
    }

    QRect m_designed;
};

} // namespace

void keepEdgesOnDevicePixels(QWidget *frame)
{
    frame->installEventFilter(new DevicePixelEdges(frame));
}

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
