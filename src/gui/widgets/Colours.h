#pragma once

#include <QColor>

namespace kestrix {

// The contrast ratio of two colours as WCAG 2 defines it: from 1 (the same
// lightness) to 21 (black on white).
double contrastRatio(const QColor &a, const QColor &b);

// The least contrast text needs against its background (WCAG AA).
inline constexpr double kReadableContrast = 4.5;

// `design` where it reads on `background`; otherwise `design` moved toward
// `text`, the palette's own text colour, only as far as it must to read, so
// that a dark theme still shows navy as a blue and dark red as a red.
QColor readableColour(const QColor &design, const QColor &background, const QColor &text);

} // namespace kestrix
