#include "platform/hook/key_table.h"

#include <linux/input-event-codes.h>

#include <array>

namespace platform::hook {
namespace {

// Mouse message numbers: down, and up one above it.
constexpr std::uint32_t kLeftDown = 0x201;
constexpr std::uint32_t kRightDown = 0x204;
constexpr std::uint32_t kMiddleDown = 0x207;
constexpr std::uint32_t kExtraDown = 0x20B;

struct Entry {
    unsigned evdev;
    std::uint8_t vk;
    bool extended;
};

// Keys whose scan code carries the 0xE0 prefix on a PC keyboard are
// "extended": the right-hand Ctrl and Alt, the navigation block, the
// arrows, keypad Enter and '/', NumLock, PrintScreen, the Windows and Menu
// keys and the multimedia keys. Pause is not, although it has a prefix of
// its own.
constexpr Entry kKeys[] = {
    {KEY_ESC, 0x1B, false},
    {KEY_1, '1', false}, {KEY_2, '2', false}, {KEY_3, '3', false}, {KEY_4, '4', false},
    {KEY_5, '5', false}, {KEY_6, '6', false}, {KEY_7, '7', false}, {KEY_8, '8', false},
    {KEY_9, '9', false}, {KEY_0, '0', false},
    {KEY_MINUS, 0xBD, false},      // VK_OEM_MINUS
    {KEY_EQUAL, 0xBB, false},      // VK_OEM_PLUS
    {KEY_BACKSPACE, 0x08, false},
    {KEY_TAB, 0x09, false},
    {KEY_Q, 'Q', false}, {KEY_W, 'W', false}, {KEY_E, 'E', false}, {KEY_R, 'R', false},
    {KEY_T, 'T', false}, {KEY_Y, 'Y', false}, {KEY_U, 'U', false}, {KEY_I, 'I', false},
    {KEY_O, 'O', false}, {KEY_P, 'P', false},
    {KEY_LEFTBRACE, 0xDB, false},  // VK_OEM_4
    {KEY_RIGHTBRACE, 0xDD, false}, // VK_OEM_6
    {KEY_ENTER, 0x0D, false},
    {KEY_LEFTCTRL, 0xA2, false},
    {KEY_A, 'A', false}, {KEY_S, 'S', false}, {KEY_D, 'D', false}, {KEY_F, 'F', false},
    {KEY_G, 'G', false}, {KEY_H, 'H', false}, {KEY_J, 'J', false}, {KEY_K, 'K', false},
    {KEY_L, 'L', false},
    {KEY_SEMICOLON, 0xBA, false},  // VK_OEM_1
    {KEY_APOSTROPHE, 0xDE, false}, // VK_OEM_7
    {KEY_GRAVE, 0xC0, false},      // VK_OEM_3
    {KEY_LEFTSHIFT, 0xA0, false},
    {KEY_BACKSLASH, 0xDC, false},  // VK_OEM_5
    {KEY_Z, 'Z', false}, {KEY_X, 'X', false}, {KEY_C, 'C', false}, {KEY_V, 'V', false},
    {KEY_B, 'B', false}, {KEY_N, 'N', false}, {KEY_M, 'M', false},
    {KEY_COMMA, 0xBC, false},      // VK_OEM_COMMA
    {KEY_DOT, 0xBE, false},        // VK_OEM_PERIOD
    {KEY_SLASH, 0xBF, false},      // VK_OEM_2
    {KEY_RIGHTSHIFT, 0xA1, false},
    {KEY_KPASTERISK, 0x6A, false}, // VK_MULTIPLY
    {KEY_LEFTALT, 0xA4, false},
    {KEY_SPACE, 0x20, false},
    {KEY_CAPSLOCK, 0x14, false},
    {KEY_F1, 0x70, false}, {KEY_F2, 0x71, false}, {KEY_F3, 0x72, false}, {KEY_F4, 0x73, false},
    {KEY_F5, 0x74, false}, {KEY_F6, 0x75, false}, {KEY_F7, 0x76, false}, {KEY_F8, 0x77, false},
    {KEY_F9, 0x78, false}, {KEY_F10, 0x79, false},
    {KEY_NUMLOCK, 0x90, true},
    {KEY_SCROLLLOCK, 0x91, false},
    {KEY_KP7, 0x67, false}, {KEY_KP8, 0x68, false}, {KEY_KP9, 0x69, false},
    {KEY_KPMINUS, 0x6D, false},    // VK_SUBTRACT
    {KEY_KP4, 0x64, false}, {KEY_KP5, 0x65, false}, {KEY_KP6, 0x66, false},
    {KEY_KPPLUS, 0x6B, false},     // VK_ADD
    {KEY_KP1, 0x61, false}, {KEY_KP2, 0x62, false}, {KEY_KP3, 0x63, false},
    {KEY_KP0, 0x60, false},
    {KEY_KPDOT, 0x6E, false},      // VK_DECIMAL
    {KEY_102ND, 0xE2, false},      // VK_OEM_102
    {KEY_F11, 0x7A, false}, {KEY_F12, 0x7B, false},
    {KEY_HENKAN, 0x1C, false},     // VK_CONVERT
    {KEY_MUHENKAN, 0x1D, false},   // VK_NONCONVERT
    {KEY_KPENTER, 0x0D, true},
    {KEY_RIGHTCTRL, 0xA3, true},
    {KEY_KPSLASH, 0x6F, true},     // VK_DIVIDE
    {KEY_SYSRQ, 0x2C, true},       // VK_SNAPSHOT (PrintScreen)
    {KEY_RIGHTALT, 0xA5, true},
    {KEY_HOME, 0x24, true},
    {KEY_UP, 0x26, true},
    {KEY_PAGEUP, 0x21, true},
    {KEY_LEFT, 0x25, true},
    {KEY_RIGHT, 0x27, true},
    {KEY_END, 0x23, true},
    {KEY_DOWN, 0x28, true},
    {KEY_PAGEDOWN, 0x22, true},
    {KEY_INSERT, 0x2D, true},
    {KEY_DELETE, 0x2E, true},
    {KEY_MUTE, 0xAD, true},        // VK_VOLUME_MUTE
    {KEY_VOLUMEDOWN, 0xAE, true},
    {KEY_VOLUMEUP, 0xAF, true},
    {KEY_PAUSE, 0x13, false},
    {KEY_HANGEUL, 0x15, false},    // VK_HANGUL
    {KEY_HANJA, 0x19, false},
    {KEY_LEFTMETA, 0x5B, true},    // VK_LWIN
    {KEY_RIGHTMETA, 0x5C, true},   // VK_RWIN
    {KEY_COMPOSE, 0x5D, true},     // VK_APPS (Menu)
    {KEY_STOP, 0xA9, true},        // VK_BROWSER_STOP
    {KEY_HELP, 0x2F, false},
    {KEY_CALC, 0xB7, true},        // VK_LAUNCH_APP2
    {KEY_SLEEP, 0x5F, false},
    {KEY_MAIL, 0xB4, true},        // VK_LAUNCH_MAIL
    {KEY_BOOKMARKS, 0xAB, true},   // VK_BROWSER_FAVORITES
    {KEY_COMPUTER, 0xB6, true},    // VK_LAUNCH_APP1
    {KEY_BACK, 0xA6, true},        // VK_BROWSER_BACK
    {KEY_FORWARD, 0xA7, true},     // VK_BROWSER_FORWARD
    {KEY_NEXTSONG, 0xB0, true},    // VK_MEDIA_NEXT_TRACK
    {KEY_PLAYPAUSE, 0xB3, true},   // VK_MEDIA_PLAY_PAUSE
    {KEY_PREVIOUSSONG, 0xB1, true},
    {KEY_STOPCD, 0xB2, true},      // VK_MEDIA_STOP
    {KEY_HOMEPAGE, 0xAC, true},    // VK_BROWSER_HOME
    {KEY_REFRESH, 0xA8, true},     // VK_BROWSER_REFRESH
    {KEY_F13, 0x7C, false}, {KEY_F14, 0x7D, false}, {KEY_F15, 0x7E, false}, {KEY_F16, 0x7F, false},
    {KEY_F17, 0x80, false}, {KEY_F18, 0x81, false}, {KEY_F19, 0x82, false}, {KEY_F20, 0x83, false},
    {KEY_F21, 0x84, false}, {KEY_F22, 0x85, false}, {KEY_F23, 0x86, false}, {KEY_F24, 0x87, false},
    {KEY_SEARCH, 0xAA, true},      // VK_BROWSER_SEARCH
    {KEY_MEDIA, 0xB5, true},       // VK_LAUNCH_MEDIA_SELECT
};

// Every key code below this has at most one entry, looked up directly.
constexpr unsigned kTableSize = 256;

struct Table {
    std::array<VirtualKey, kTableSize> keys{};
    constexpr Table() {
        for (const Entry& e : kKeys) keys[e.evdev] = {e.vk, e.extended};
    }
};
constexpr Table kTable;
static_assert([] {
    for (const Entry& e : kKeys)
        if (e.evdev >= kTableSize || e.vk == 0) return false;
    return true;
}(), "every key code fits the table and has a virtual key");

HookEvent Button(std::uint32_t down, bool release, std::intptr_t extra = 0) {
    return {true, down + (release ? 1u : 0u), extra};
}

}  // namespace

std::optional<VirtualKey> VirtualKeyFromLinuxKey(unsigned code) {
    if (code >= kTableSize || kTable.keys[code].code == 0) return std::nullopt;
    return kTable.keys[code];
}

std::optional<HookEvent> KeyTransition(unsigned linuxCode, bool release) {
    const auto key = VirtualKeyFromLinuxKey(linuxCode);
    if (!key) return std::nullopt;
    return HookEvent{false, key->code, (release ? kReleaseFlag : 0) | (key->extended ? kExtendedFlag : 0)};
}

std::optional<HookEvent> XButtonTransition(unsigned button, bool release) {
    switch (button) {
    case 1: return Button(kLeftDown, release);
    case 2: return Button(kMiddleDown, release);
    case 3: return Button(kRightDown, release);
    case 8: return Button(kExtraDown, release, kBackButton);
    case 9: return Button(kExtraDown, release, kForwardButton);
    default: return std::nullopt;  // 4 to 7 turn the wheel
    }
}

std::optional<HookEvent> LinuxKeyOrButtonTransition(unsigned code, bool release) {
    switch (code) {
    case BTN_LEFT: return Button(kLeftDown, release);
    case BTN_RIGHT: return Button(kRightDown, release);
    case BTN_MIDDLE: return Button(kMiddleDown, release);
    case BTN_SIDE:
    case BTN_BACK: return Button(kExtraDown, release, kBackButton);
    case BTN_EXTRA:
    case BTN_FORWARD: return Button(kExtraDown, release, kForwardButton);
    default: return KeyTransition(code, release);
    }
}

}  // namespace platform::hook
