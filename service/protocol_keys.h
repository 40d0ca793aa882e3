#pragma once
// The mouse's own key numbering (the codes of macro events) and the keyboard
// usages it sends for them.
#include <cstdint>

namespace protocol {

// Key codes with a table entry.
inline constexpr std::uint8_t kFirstKeyCode = 0x10;
inline constexpr std::uint8_t kLastKeyCode = 0xA0;

// The table value of a key code; 0 when the code has no usage. A few values
// are wider than a byte: only their low byte ever reaches the mouse.
std::uint16_t KeyCodeUsageValue(std::uint8_t keyCode);

// The usage byte sent for a key code (low byte of the table value).
std::uint8_t KeyCodeToUsage(std::uint8_t keyCode);

// Reverse lookup, used when reading the mouse back: the key code whose table
// value equals the usage; the later code wins when a value occurs twice.
// Usage 0 and usages absent from the table give 0. The comparison is with
// the whole table value, so the codes whose value is wider than a byte never
// come back (comparing low bytes would turn the plain 6, minus, equals and
// backslash keys into consumer keys).
std::uint8_t UsageToKeyCode(std::uint8_t usage);

}  // namespace protocol
