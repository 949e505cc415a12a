#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QMenu;
class QSystemTrayIcon;

namespace kestrix {

// The program's icon in the desktop's system tray. The real one wraps
// QSystemTrayIcon; a test stands in for it and raises its clicks itself.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    enum class Click { Left, LeftDouble, Right, Middle };

    using QObject::QObject;

    // False on a desktop without a tray: the window then minimises to the
    // task bar instead of hiding, so it can always be brought back.
    virtual bool isAvailable() const = 0;
    virtual void show(const QIcon &icon, const QString &tip) = 0;
    virtual void modify(const QIcon &icon, const QString &tip) = 0;
    virtual void remove() = 0;
    // The menu the tray opens on the icon: a StatusNotifierItem host draws
    // it itself from what the item exports, an XEmbed tray has Qt pop it up.
    virtual void setMenu(QMenu *menu) = 0;

    // Tips are cut to the 63 characters that the tray has always shown.
    static QString cutTip(const QString &tip) { return tip.left(63); }

signals:
    void clicked(kestrix::TrayIcon::Click click);
};

class QtTrayIcon : public TrayIcon
{
    Q_OBJECT

public:
    explicit QtTrayIcon(QObject *parent = nullptr);

    bool isAvailable() const override;
    void show(const QIcon &icon, const QString &tip) override;
    void modify(const QIcon &icon, const QString &tip) override;
    void remove() override;
    void setMenu(QMenu *menu) override;

private:
    QSystemTrayIcon *m_icon = nullptr;
};

} // namespace kestrix
