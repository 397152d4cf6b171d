// Systems whose held keys repeat as presses (Windows) or whose toolkit marks
// the repeats itself (Wayland, macOS): nothing to ask for.

#include "app/keyrepeat.h"

namespace tarvelo {

bool KeyRepeat::AskForPressesOnly() {
    return true;
}

} // namespace tarvelo
