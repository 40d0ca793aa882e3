#pragma once
// The fixed event block shared by macros, recoil patterns, the settings files
// and the button record: 92 four-byte events, 368 bytes, no header.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// One event, stored little-endian as: code, reserved (0), 16-bit value.
//   code 0      end of the body (not an event)
//   1,2,4,8,16  mouse button left, right, middle, back, forward
//   0xFF        delay in milliseconds (value 1..12750)
//   12          recoil pull step: low byte of value = downward distance,
//               high byte = horizontal offset + 50
//   other       a key in the device's own numbering
// For a button or key the value is 1 = press, 0 = release.
struct MacroEvent {
    std::uint8_t code = 0;
    std::uint8_t reserved = 0;
    std::uint16_t value = 0;

    friend bool operator==(const MacroEvent&, const MacroEvent&) = default;
};

inline constexpr std::size_t kMacroEventCount = 92;
inline constexpr std::size_t kMacroEventBytes = 4;
inline constexpr std::size_t kMacroBodyBytes = kMacroEventCount * kMacroEventBytes;  // 368

inline constexpr std::uint8_t kMacroCodeEnd = 0x00;
inline constexpr std::uint8_t kMacroCodeDelay = 0xFF;
inline constexpr std::uint8_t kMacroCodePull = 12;
inline constexpr std::uint8_t kMacroCodeLeftButton = 1;
inline constexpr std::uint8_t kMacroCodeRightButton = 2;
inline constexpr std::uint8_t kMacroCodeMiddleButton = 4;
inline constexpr std::uint8_t kMacroCodeBackButton = 8;
inline constexpr std::uint8_t kMacroCodeForwardButton = 16;

// True for the five mouse-button codes; every other non-zero code but the
// delay (and, in a recoil body, the pull step) is a key.
constexpr bool IsMacroButtonCode(std::uint8_t code) {
    return code == kMacroCodeLeftButton || code == kMacroCodeRightButton || code == kMacroCodeMiddleButton ||
           code == kMacroCodeBackButton || code == kMacroCodeForwardButton;
}

struct MacroBody {
    std::array<MacroEvent, kMacroEventCount> events{};

    friend bool operator==(const MacroBody&, const MacroBody&) = default;
};

// A recoil shot occupies the five events from 5 * shot: the fire code
// pressed, 1 ms, released, the shot's delay, then the pull step. Values
// are clamped to their ranges (delay 0..999, vertical -50..0, horizontal
// -50..50); shots beyond the eighth are not written.
inline constexpr int kShotEvents = 5;
inline constexpr int kMaxShots = 8;
inline constexpr int kShotDelayMax = 999;  // ms
inline constexpr int kShotPullMax = 50;    // either way sideways, downward only
void PutShot(MacroBody& body, int shot, std::uint8_t fireCode, int delay, int vertical, int horizontal);

// Number of events before the first one with code 0 (at most 92).
int MacroEventCount(const MacroBody& body);

// Explicit byte layout of the body (event i at bytes 4i..4i+3).
void EncodeMacroBody(const MacroBody& body, std::span<std::uint8_t, kMacroBodyBytes> out);
MacroBody DecodeMacroBody(std::span<const std::uint8_t, kMacroBodyBytes> bytes);
