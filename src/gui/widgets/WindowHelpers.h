#pragma once

#include <QApplication>

class QWidget;

namespace kestrix {

// Keeps a window above all others, or lets it go back among them, without
// moving it. A window that was showing is shown again, since changing the
// hint hides it.
void SetAlwaysOnTop(QWidget *window, bool onTop);

// Shows one of the program's modal boxes (report, About): above all
// windows when `onTop`, in front, out of the task bar (its owner is
// there), and taking all input until it is hidden.
void showModalBox(QWidget *box, bool onTop);

// At a fractional scale (1.5), a frame whose top or left edge falls between
// two device pixels loses that edge's line. Each time it is shown the frame
// moves down or right to the nearest whole device pixel (at most a few
// pixels), keeping its bottom and right edges.
void keepEdgesOnDevicePixels(QWidget *frame);

// The note a control carries for its window: a box's "changed" mark, a
// location's value as read at start-up.
inline QString tagOf(const QObject *control)
{
    return control->property("Tag").toString();
}

inline void setTag(QObject *control, const QString &tag)
{
    control->setProperty("Tag", tag);
}

// Shows the hourglass for as long as it lives.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace kestrix
