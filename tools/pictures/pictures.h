#pragma once

#include <QImage>

// Each picture the program shows, drawn at the size it is shown at.

// Window icon: the emblem on a rounded night-blue tile, transparent corners.
QImage drawAppIcon(int size);

// 32 x 32 link indicator beside the connect button.
enum class SwitchState { Off, On };
QImage drawSwitchIcon(SwitchState state);

// 25 x 25 emblem of the About window, opaque on the window's white.
QImage drawAboutEmblem();

// 150 x 60 banner of the main window's bottom bar, opaque.
QImage drawBanner();
