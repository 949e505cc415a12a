/*
 * Paints every picture with QPainter onto transparent pixmaps, so the program needs no image
 * files. The program mark and its optional corner badge come from one routine, drawn in fractions
 * of the requested size. The report's four pictures share a round badge helper. That helper draws
 * the circle and hands a painter scaled to a unit square to a small mark lambda, so each mark is
 * written once for every size.
 */
#include "gui/widgets/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace kestrix::Icons {

namespace {

QPixmap programPixmap(int size, const QColor &badge)
{
    // Coordinates are fractions of `size`, so every icon size shows the same drawing.
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x4e, 0x8c));
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
    // A falcon's wing over the horizon: the program's mark.
    QPainterPath wing;
    wing.moveTo(s * 0.12, s * 0.62);
    wing.cubicTo(s * 0.35, s * 0.30, s * 0.60, s * 0.22, s * 0.90, s * 0.18);
    wing.cubicTo(s * 0.70, s * 0.36, s * 0.58, s * 0.46, s * 0.52, s * 0.62);
    wing.cubicTo(s * 0.42, s * 0.52, s * 0.28, s * 0.54, s * 0.12, s * 0.62);
    p.setBrush(QColor(0xf2, 0xf2, 0xf2));
    p.drawPath(wing);
    p.setBrush(QColor(0xe0, 0x8a, 0x1e));
    p.drawRect(QRectF(s * 0.12, s * 0.72, s * 0.76, s * 0.08));
    // An invalid colour, as programPicture passes, leaves the badge off. The badge sits in the
    // bottom-right corner, 1 px in, with a radius of 22% of the side. Its white outline is at
    // least 1 px wide.
    if (badge.isValid()) {
        const double r = s * 0.22;
        p.setPen(QPen(Qt::white, std::max(1.0, s / 32.0)));
        p.setBrush(badge);
        p.drawEllipse(QPointF(s - r - 1, s - r - 1), r, r);
    }
    return pm;
}

// A round badge with a white mark on it; `mark` draws on a 0..1 square.
template <typename Mark> QPixmap badge(const QColor &colour, int size, Mark mark)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(160), 1));
    p.setBrush(colour);
    // The circle lies 1 px inside the pixmap so its outline is not clipped at the edge.
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    // After this scale one unit is the whole pixmap: the 0.13 pen below is 13% of the side, about
    // 3 px at size 24.
    p.scale(size, size);
    QPen pen(Qt::white, 0.13);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    mark(p);
    return pm;
}

// The same greens and reds as the tray badges.
const QColor goodColour(0x20, 0xa0, 0x30);
const QColor badColour(0xd0, 0x20, 0x20);

} // namespace

QIcon program(const QColor &badge)
{
    QIcon icon;
    // Several sizes let the desktop pick the nearest one for each place it shows the icon.
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(programPixmap(size, badge));
    return icon;
}

QPixmap programPicture(int size)
{
    return programPixmap(size, QColor());
}

QPixmap light(const QColor &colour, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre sits up and to the left of the middle, so the light looks lit from
    // there. It fades from a lighter to a darker shade of the colour.
    QRadialGradient glow(size * 0.38, size * 0.35, size * 0.6);
    glow.setColorAt(0, colour.lighter(170));
    glow.setColorAt(1, colour.darker(130));
    p.setPen(QPen(colour.darker(200), 1));
    p.setBrush(glow);
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    return pm;
}

QIcon folder()
{
    // Fixed at 20 px. The outline's step up from x 8 to 10 forms the folder's tab.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x8a, 0x6a, 0x10));
    p.setBrush(QColor(0xf0, 0xc8, 0x50));
    QPainterPath path;
    path.moveTo(2, 5);
    path.lineTo(8, 5);
    path.lineTo(10, 7);
    path.lineTo(18, 7);
    path.lineTo(18, 16);
    path.lineTo(2, 16);
    path.closeSubpath();
    p.drawPath(path);
    return QIcon(pm);
}

QPixmap browser(const QColor &colour, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(2, 2, size - 4, size - 4);
    p.setPen(QPen(colour.darker(160), 1.5));
    p.setBrush(colour);
    p.drawEllipse(r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 1.2));
    // An ellipse narrowed by 30% of the width on each side draws a meridian; the line across the
    // middle is the equator.
    p.drawEllipse(r.adjusted(r.width() * 0.3, 0, -r.width() * 0.3, 0));
    p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    return pm;
}

QPixmap added(int size)
{
    return badge(goodColour, size, [](QPainter &p) {
        // A plus sign, centred, each bar reaching 0.23 from the middle.
        p.drawLine(QPointF(0.5, 0.27), QPointF(0.5, 0.73));
        p.drawLine(QPointF(0.27, 0.5), QPointF(0.73, 0.5));
    });
}

QPixmap notFound(int size)
{
    return badge(badColour, size, [](QPainter &p) {
        QPainterPath hook;
        // The hook of a question mark, with its dot below it.
        hook.moveTo(0.36, 0.38);
        hook.cubicTo(0.36, 0.20, 0.64, 0.20, 0.64, 0.36);
        hook.cubicTo(0.64, 0.48, 0.50, 0.48, 0.50, 0.60);
        p.drawPath(hook);
        p.drawPoint(QPointF(0.5, 0.76));
    });
}

QPixmap verified(int size)
{
    return badge(goodColour, size, [](QPainter &p) {
        // A tick drawn as one polyline through three points.
        const QPointF tick[] = {{0.28, 0.52}, {0.44, 0.68}, {0.72, 0.34}};
        p.drawPolyline(tick, 3);
    });
}

QPixmap deleted(int size)
{
    return badge(badColour, size, [](QPainter &p) {
        // A cross of two diagonals meeting at the centre.
        p.drawLine(QPointF(0.32, 0.32), QPointF(0.68, 0.68));
        p.drawLine(QPointF(0.68, 0.32), QPointF(0.32, 0.68));
    });
}

} // namespace kestrix::Icons
