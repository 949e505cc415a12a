/*
 * Wraps a QSystemTrayIcon that the object owns. show sets the picture and tip and then makes the
 * icon visible, modify changes them in place, and remove hides the icon. The icon's activations
 * come out as clicked signals.
 */
#include "gui/platform/TrayIcon.h"

#include <QSystemTrayIcon>

namespace kestrix {

QtTrayIcon::QtTrayIcon(QObject *parent) : TrayIcon(parent), m_icon(new QSystemTrayIcon(this))
{
    // Each of Qt's activation reasons maps to one click kind. An Unknown reason emits nothing.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        switch (reason) {
        case QSystemTrayIcon::Trigger:
            emit clicked(Click::Left);
            break;
        case QSystemTrayIcon::DoubleClick:
            emit clicked(Click::LeftDouble);
            break;
        case QSystemTrayIcon::Context:
            emit clicked(Click::Right);
            break;
        case QSystemTrayIcon::MiddleClick:
            emit clicked(Click::Middle);
            break;
        case QSystemTrayIcon::Unknown:
            break;
        }
    });
}

bool QtTrayIcon::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTrayIcon::show(const QIcon &icon, const QString &tip)
{
    modify(icon, tip);
    m_icon->show();
}

void QtTrayIcon::modify(const QIcon &icon, const QString &tip)
{
    m_icon->setIcon(icon);
    // The tip passes through cutTip, so at most 63 characters reach the tray.
    m_icon->setToolTip(cutTip(tip));
}

void QtTrayIcon::remove()
{
    m_icon->hide();
}

void QtTrayIcon::setMenu(QMenu *menu)
{
    m_icon->setContextMenu(menu);
}

} // namespace kestrix
