/*
 * Turns layout sizes in twips into pixels. The constructor measures a font once against the
 * primary screen and keeps one factor per axis. x, y and rect then multiply by that factor and
 * round to the nearest pixel.
 */
#include "gui/platform/Twips.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace kestrix {

Twips::Twips(const QFont &font)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no screen, 96 dpi is taken.
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    const QFontMetricsF metrics(font);
    // Pixels per twip before font scaling: at 96 dpi this is 96/1440, so 1440 twips make 96 px.
    const double perPixel = dpi / 1440.0;
    // The average over the alphabet, as dialog units measure a font: the
    // font's own average width understates real captions with wide fonts.
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const double average = metrics.horizontalAdvance(alphabet) / alphabet.size();
    // An alphabet average of 7.2 px at 96 dpi gives 1.2, so 1500 twips come to 120 px. A narrower
    // font keeps the factor at 1.
    const double charScale = std::max(1.0, average / (6.0 * dpi / 96.0));
    const double lineScale = std::max(1.0, metrics.lineSpacing() / (13.0 * dpi / 96.0));
    m_x = perPixel * charScale;
    m_y = perPixel * lineScale;
}

int Twips::x(int twips) const
{
    return int(std::lround(twips * m_x));
}

int Twips::y(int twips) const
{
    return int(std::lround(twips * m_y));
}

QRect Twips::rect(int left, int top, int width, int height) const
{
    return {x(left), y(top), x(width), y(height)};
}

const Twips &Twips::standard()
{
    // Built on the first call from the font of that moment; a later font change does not reach it.
    static const Twips scale(QApplication::font());
    return scale;
}

} // namespace kestrix
