/*
 * Draws the indicator lights in full colour and shows exactly one of the four, with the action
 * text beside it.
 */
#include "gui/app/StatusIndicator.h"

#include <QPainter>

namespace kestrix {

void IndicatorLight::paintEvent(QPaintEvent *)
{
    const QPixmap picture = pixmap();
    QPainter painter(this);
    // The device-independent size keeps a high-DPI picture at its logical size, centred in the
    // label.
    const QSize size = picture.deviceIndependentSize().toSize();
    painter.drawPixmap(QRect(QPoint(), size).translated(rect().center() - QRect(QPoint(), size).center()),
                       picture);
}

StatusIndicator::StatusIndicator(QLabel *action, QLabel *gray, QLabel *yellow, QLabel *green, QLabel *red)
    : m_action(action), m_lights{gray, yellow, green, red}
{
}

void StatusIndicator::show(Light light, const QString &text)
{
    m_light = light;
    // The indexes follow the enum's order: Gray, Yellow, Green, Red.
    for (int i = 0; i < 4; ++i)
        m_lights[i]->setVisible(i == int(light));
    m_action->setText(text);
    m_action->adjustSize();
}

} // namespace kestrix
