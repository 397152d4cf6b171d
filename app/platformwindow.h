#pragma once

class QWidget;

namespace tarvelo {

// What differs between window systems in how the main window is framed.
namespace PlatformWindow {

// Takes Maximize and Close away from the window's system menu, where the
// platform has one (Windows); elsewhere the window flags alone do it.
void RemoveCloseAndMaximize(QWidget *window);

// Lets the process this one is about to ask to come forward take the
// foreground: Windows refuses it to a process in the background unless the
// one in front allows it. Elsewhere the window manager decides alone.
void LetAnotherProcessComeForward();

} // namespace PlatformWindow
} // namespace tarvelo
