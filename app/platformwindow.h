#pragma once

class QWidget;

namespace tarvelo {

// What differs between window systems in how the main window is framed,
// and in how a program with a window reaches a terminal.
namespace PlatformWindow {

// Takes Maximize and Close away from the window's system menu, where the
// platform has one (Windows); elsewhere the window flags alone do it.
void RemoveCloseAndMaximize(QWidget *window);

// Lets the process this one is about to ask to come forward take the
// foreground: Windows refuses it to a process in the background unless the
// one in front allows it. Elsewhere the window manager decides alone.
void LetAnotherProcessComeForward();

// Makes standard output and standard error reach the console the program
// was started from, where a program with a window has none of its own
// (Windows); output that goes to a file or a pipe stays there. Elsewhere
// they reach it already.
void ReachTheStartingConsole();

} // namespace PlatformWindow
} // namespace tarvelo
