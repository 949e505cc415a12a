#pragma once

#include "gui/platform/TrayIcon.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

namespace kestrix {

// Keeps every picture and tip it is given; a test raises its clicks.
class FakeTrayIcon : public TrayIcon
{
    Q_OBJECT

public:
    using TrayIcon::TrayIcon;

    bool isAvailable() const override { return available; }
    void show(const QIcon &icon, const QString &tip) override;
    void modify(const QIcon &icon, const QString &tip) override;
    void remove() override { shown = false; }
    void setMenu(QMenu *m) override { menu = m; }

    bool available = true;
    bool shown = false;
    int shows = 0;
    QIcon icon;
    QString tip;
    QMenu *menu = nullptr;
    // Every picture and tip the icon has shown, in order.
    QList<qint64> iconHistory;
    QStringList tipHistory;
};

} // namespace kestrix
