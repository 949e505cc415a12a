/*
 * Both answers rest on the platform plugin's name: one starting with "wayland" answers no, every
 * other yes.
 */
#include "gui/platform/WindowSystem.h"

#include <QGuiApplication>

namespace kestrix::WindowSystem {

namespace {

bool isWayland()
{
    return QGuiApplication::platformName().startsWith(u"wayland");
}

} // namespace

bool keepsWindowsAbove()
{
    return !isWayland();
}

bool minimisesForThePrograms()
{
    return !isWayland();
}

} // namespace kestrix::WindowSystem
