#pragma once

// Helpers for building windows from layouts given in twips.

#include "gui/platform/Twips.h"
#include "gui/widgets/Colours.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <algorithm>
#include <type_traits>

namespace kestrix {

// Gives a widget its design name (and so its objectName) and its tooltip.
template <typename W> W *named(W *widget, const char *name, const QString &tip = {})
{
    widget->setObjectName(QLatin1String(name));
    if (!tip.isEmpty())
        widget->setToolTip(tip);
    return widget;
}

// Places widgets given in twips; `yShift` (pixels) moves a tab's controls up
// by the height of the tab strip, since the layout counts from the tab
// control's top edge and a page starts below its strip.
struct Placer
{
    const Twips &tw;
    int yShift = 0;

    template <typename W> W *at(W *widget, int left, int top, int width, int height) const
    {
        QRect r = tw.rect(left, top, width, height);
        r.translate(0, -yShift);
        // A caption never gets less room than it needs on this desktop.
        if constexpr (std::is_base_of_v<QPushButton, W>) {
            // A push button's size hint carries the style's minimum width;
            // only its caption must fit.
            const int needed = widget->fontMetrics().horizontalAdvance(widget->text().remove(u'&')) +
                               (widget->icon().isNull() ? 0 : widget->iconSize().width() + 4) + 12;
            r.setWidth(std::max(r.width(), needed));
        } else if constexpr (std::is_base_of_v<QAbstractButton, W> || std::is_base_of_v<QLabel, W>) {
            r.setSize(r.size().expandedTo(widget->sizeHint()));
        }
        widget->setGeometry(r);
        return widget;
    }
};

// The colour of a label's text: the design's, where it reads on the
// background the label is drawn on; otherwise as near to it as reads there.
inline void setTextColour(QLabel *label, const QColor &colour)
{
    const QPalette around =
        label->parentWidget() ? label->parentWidget()->palette() : QApplication::palette();
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, readableColour(colour, around.color(QPalette::Window),
                                                          around.color(QPalette::WindowText)));
    label->setPalette(palette);
}

// A frame grows around controls that grew to fit their captions.
inline void fitToContents(QGroupBox *frame)
{
    const Twips &tw = Twips::standard();
    const QRect inside = frame->childrenRect();
    frame->resize(frame->size().expandedTo(QSize(inside.right() + tw.x(120), inside.bottom() + tw.y(60))));
}

inline QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QString &tip)
{
    return named(new QPushButton(caption, parent), name, tip);
}

} // namespace kestrix
