#pragma once

class QWidget;

namespace tarvelo {

// What differs between window systems in how the main window is framed.
namespace PlatformWindow {

// Takes Maximize and Close away from the window's system menu, where the
// platform has one (Windows); elsewhere the window flags alone do it.
void RemoveCloseAndMaximize(QWidget *window);

} // namespace PlatformWindow
} // namespace tarvelo
