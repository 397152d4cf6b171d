#pragma once

namespace tarvelo::KeyRepeat {

// Asks the window system to report a held key as repeated presses and one
// release when it really comes up, where it would otherwise put a release
// before every repeat (X11). Qt tells such a release from a real one only
// by the press that follows it, and on a busy machine that press may not
// have arrived yet: the release looks real, and the head would be stopped
// and started again at the key's repeat rate. Called once the application
// exists; false where the system was asked and refused.
bool AskForPressesOnly();

} // namespace tarvelo::KeyRepeat
