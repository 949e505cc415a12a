/*
 * show goes through modify, so each call adds one history entry, and the tip is stored as cutTip
 * returns it.
 */
#include "support/FakeTrayIcon.h"

namespace kestrix {

void FakeTrayIcon::show(const QIcon &newIcon, const QString &newTip)
{
    modify(newIcon, newTip);
    shown = true;
    ++shows;
}

void FakeTrayIcon::modify(const QIcon &newIcon, const QString &newTip)
{
    icon = newIcon;
    tip = cutTip(newTip);
    iconHistory.append(icon.cacheKey());
    tipHistory.append(tip);
}

} // namespace kestrix
