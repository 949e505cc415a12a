#pragma once

namespace kestrix {

// What the desktop's window system lets a program do with its own windows.
// X11 leaves both to the program; Wayland keeps them for the compositor.
namespace WindowSystem {

// A window asked to stay above the others does so.
bool keepsWindowsAbove();
// A program that minimises its window can bring it back itself, and hears
// when the user minimises it from the title bar.
bool minimisesForThePrograms();

} // namespace WindowSystem

} // namespace kestrix
