#pragma once

#include <QRect>

class QFont;

namespace kestrix {

// The window layouts are drawn in twips (1/1440 inch) for a font whose
// average character is about 6 px wide and whose line is about 13 px high at
// 96 dpi. Twips turns them into pixels for this screen and this desktop's
// font, the way dialog units do, so no text is clipped with a wider font.
class Twips
{
public:
    // Scales for `font` on the primary screen, never below 1.
    explicit Twips(const QFont &font);

    int x(int twips) const;
    int y(int twips) const;
    QRect rect(int left, int top, int width, int height) const;

    // The scale for the application's font, computed once.
    static const Twips &standard();

private:
    double m_x = 1;
    double m_y = 1;
};

} // namespace kestrix
