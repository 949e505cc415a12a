#pragma once

class QWidget;

namespace kestrix {

// Keeps a window above all others, or lets it go back among them. A window
// that was showing is shown again, since changing the hint hides it.
void SetAlwaysOnTop(QWidget *window, bool onTop);

} // namespace kestrix
