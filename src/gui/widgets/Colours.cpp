/*
 * Measures and corrects text colours by the WCAG 2 contrast rules. Luminance feeds the contrast
 * ratio, and readableColour mixes a design colour toward the text colour in even steps until that
 * ratio reaches the readable threshold.
 */
#include "gui/widgets/Colours.h"

#include <algorithm>
#include <cmath>

namespace kestrix {

namespace {

double relativeLuminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        // Turns an sRGB channel into linear light; values at or below 0.04045 follow the straight
        // part of the curve.
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

QColor mix(const QColor &from, const QColor &to, double share)
{
    // A linear blend per channel: share 0 gives `from` and 1 gives `to`. The result is opaque.
    const auto channel = [share](float a, float b) { return a + (b - a) * float(share); };
    const QColor a = from.toRgb(), b = to.toRgb();
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()),
                            channel(a.blueF(), b.blueF()));
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    // Each luminance gets 0.05 added, so black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableColour(const QColor &design, const QColor &background, const QColor &text)
{
    // Twenty steps toward the text colour; a palette whose own text does
    // not read gets that text, as every other label has it.
    for (int step = 0; step <= 20; ++step) {
        // Step 0 tests `design` as it is, and each step moves 5% further. Step 20 is `text`
        // itself, so the final return is reached only when `text` fails too.
        const QColor candidate = mix(design, text, step / 20.0);
        if (contrastRatio(candidate, background) >= kReadableContrast)
            return candidate;
    }
    return text;
}

} // namespace kestrix
