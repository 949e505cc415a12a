#pragma once

class QWidget;

namespace kestrix {

// Keeps an owned window (the report, the About box) out of the desktop's task
// bar: the user reaches it through the main window, and some window managers
// list every window they frame, owned or not. The window manager forgets a
// window's state when it is hidden, so this is called before each show.
// Nothing happens on a platform without X.
void keepOutOfTaskBar(QWidget *window);

} // namespace kestrix
