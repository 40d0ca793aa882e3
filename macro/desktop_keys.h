#pragma once
// The keys of the desktop's own keyboard events as the macro editor records
// them: the virtual-key numbering the input hook reports (left and right
// modifiers told apart) from the keyboard's key numbers as the desktop gives
// them to windows (the evdev number + 8, as X11 and Wayland keymaps count).
// The editor needs it when no hook is there and it records the keys typed
// into its own window instead.
#include <cstdint>

namespace macro {

struct DesktopKey {
    std::uint32_t virtualKey = 0;  // 0: a key the recorder has no number for
    bool extended = false;         // the keyboard flag of the extended keys
};

// The key of a keymap key number (evdev number + 8).
DesktopKey DesktopKeyFromKeymapCode(std::uint32_t keymapCode);

}  // namespace macro
