#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace kestrix::Icons {

// Kestrix draws its own pictures, so the program needs no image files.

// The program icon; with a badge colour it is one of the tray pictures
// (yellow: working, green: found, red: failed).
QIcon program(const QColor &badge = QColor());
// The program icon alone, `size` pixels across: the picture the desktop's
// menus show for Kestrix.
QPixmap programPicture(int size);
// One of the indicator lights, `size` pixels across.
QPixmap light(const QColor &colour, int size);
// The picture on the browse buttons: a folder.
QIcon folder();
// A globe standing for a web browser, in the given colour.
QPixmap browser(const QColor &colour, int size);

// The report window's pictures, `size` pixels across: a server added, not
// found, verified, deleted.
QPixmap added(int size);
QPixmap notFound(int size);
QPixmap verified(int size);
QPixmap deleted(int size);

} // namespace kestrix::Icons
