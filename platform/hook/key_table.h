#pragma once
// Linux input codes turned into the events the macro editor records: a
// virtual-key code with its keyboard flags for a key, a mouse message
// number for a button. Key codes are the kernel's (evdev) codes; an X
// server's keycodes are those plus 8.
#include <cstdint>
#include <optional>

namespace platform::hook {

// Keyboard flags of a key event.
inline constexpr std::intptr_t kExtendedFlag = 0x01;
inline constexpr std::intptr_t kReleaseFlag = 0x80;

// Extra-button lParam values.
inline constexpr std::intptr_t kBackButton = 1;
inline constexpr std::intptr_t kForwardButton = 2;

// One transition as the editor receives it.
struct HookEvent {
    bool mouse = false;       // a button rather than a key
    std::uint32_t wParam = 0;  // virtual key, or mouse message number
    std::intptr_t lParam = 0;  // keyboard flags, or which extra button
    bool operator==(const HookEvent&) const = default;
};

// The virtual key of a kernel key code and whether it is an extended key;
// nothing for codes without one.
struct VirtualKey {
    std::uint8_t code = 0;
    bool extended = false;
};
std::optional<VirtualKey> VirtualKeyFromLinuxKey(unsigned code);

// A key transition; nothing for keys without a virtual key.
std::optional<HookEvent> KeyTransition(unsigned linuxCode, bool release);

// A button of the X pointer (1 left, 2 middle, 3 right, 8 back, 9
// forward); the wheel (4 to 7) and other buttons give nothing.
std::optional<HookEvent> XButtonTransition(unsigned button, bool release);

// A kernel key code that may be a key or a mouse button (BTN_LEFT ...);
// nothing for codes that are neither (touch, joystick, unknown keys).
std::optional<HookEvent> LinuxKeyOrButtonTransition(unsigned code, bool release);

}  // namespace platform::hook
