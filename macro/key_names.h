#pragma once
// The mouse's own key numbering as the macro editor sees it: which key code
// a recorded virtual key becomes, the name shown for every key, button and
// delay, and the icon kind of an event. Both tables belong to the device's
// format: the mouse interprets the codes, so they are never renumbered.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "store/macro_body.h"

namespace macro {

// One (key code, virtual key) pair; virtual key 0 only reserves the code.
struct KeyPair {
    std::uint8_t code;
    std::uint8_t virtualKey;
};

// The whole pair table in its fixed order: codes 0x10..0x8E ascending, then
// 0x9A, 0x9B, 0x9C, 0xA0, 0x9D, 0x9E, 0x9F (134 pairs, 105 with a key).
std::span<const KeyPair> KeyPairTable();

// Name-table codes of the mouse buttons (the event codes 1, 2, 4, 8 and 16
// are shown with these names, never as keys).
inline constexpr std::uint8_t kNameLeftButton = 0xF0;
inline constexpr std::uint8_t kNameRightButton = 0xF1;
inline constexpr std::uint8_t kNameMiddleButton = 0xF2;
inline constexpr std::uint8_t kNameForwardButton = 0xF6;
inline constexpr std::uint8_t kNameBackButton = 0xF7;

// True when a body could not tell a key of this code from something else:
// the end mark, a mouse button, the recoil pull step or a delay. The "~" key
// (0x10) is one: code 16 is the forward button.
bool KeyCodeClashes(std::uint8_t code);

// The key code of a virtual key (left and right modifiers told apart): the
// code of the last pair with that virtual key, 0 when there is none. A key
// whose code clashes with a body code also gives 0: recorded, it would be
// stored, shown and played back as something else, so the recorder skips it
// like any key without a name.
std::uint8_t KeyCodeFromVirtualKey(std::uint32_t virtualKey);

// The display name of a code (looked up by its low 8 bits); empty when the
// name table has none. Names are plain ASCII.
std::string_view KeyDisplayName(std::uint32_t code);

// The name of the key or button an event code stands for: the button names
// for 1, 2, 4, 8 and 16, the key name otherwise; empty for the end mark, a
// delay and every unnamed code. An empty name means "not recordable".
std::string_view EventCodeName(std::uint8_t code);

// The list text of an event: its key or button name, or for a delay
// prefix, milliseconds and unit as "<prefix><ms> <unit>".
std::string MacroEventText(const MacroEvent& event, std::string_view delayPrefix, std::string_view delayUnit);

// Which icon an event's list item shows.
enum class MacroEventKind { Delay, Press, Release };
MacroEventKind KindOf(const MacroEvent& event);

}  // namespace macro
