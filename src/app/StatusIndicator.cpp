/*
 * Shows one of four indicator lights, held in the order gray, yellow, green, red, with the action
 * text beside it.
 */
#include "app/StatusIndicator.h"

#include <QLabel>

namespace kestrix {

StatusIndicator::StatusIndicator(QLabel *action, QLabel *gray, QLabel *yellow, QLabel *green, QLabel *red)
    : m_action(action), m_lights{gray, yellow, green, red}
{
}

void StatusIndicator::show(Light light, const QString &text)
{
    m_light = light;
    for (int i = 0; i < 4; ++i)
        m_lights[i]->setVisible(i == int(light));
    m_action->setText(text);
    m_action->adjustSize();
}

} // namespace kestrix
