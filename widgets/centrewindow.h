#pragma once

class QWidget;

namespace tarvelo {

// Puts a top-level window at the centre of its screen: its left edge at
// (screen width - window width) / 2 and its top edge at (screen height -
// window height) / 2, the window measured with its frame.
void CentreWindow(QWidget *window);

} // namespace tarvelo
