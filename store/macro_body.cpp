/*
 * Builds recoil shots into a macro body, counts a body's events and converts a body to and from
 * its byte layout, with event i at bytes 4i..4i+3 and the value's low byte first; decoding what
 * encoding wrote gives an equal body.
 */
#include "store/macro_body.h"

#include <algorithm>

void PutShot(MacroBody& body, int shot, std::uint8_t fireCode, int delay, int vertical, int horizontal) {
    // Out-of-range shots are dropped without a write, so the five events from 5 * shot stay inside
    // the 92-event array (shot 7 ends at event 39).
    if (shot < 0 || shot >= kMaxShots) return;
    const auto at = static_cast<std::size_t>(shot * kShotEvents);
    // Example: vertical -27 and horizontal 0 give (0 + 50) << 8 | 27 = 0x321B; an upward vertical
    // is clamped to 0.
    const auto pull = static_cast<std::uint16_t>((std::clamp(horizontal, -kShotPullMax, kShotPullMax) + kShotPullMax) << 8 |
                                                 -std::clamp(vertical, -kShotPullMax, 0));
    body.events[at] = MacroEvent{fireCode, 0, 1};
    body.events[at + 1] = MacroEvent{kMacroCodeDelay, 0, 1};
    body.events[at + 2] = MacroEvent{fireCode, 0, 0};
    body.events[at + 3] = MacroEvent{kMacroCodeDelay, 0, static_cast<std::uint16_t>(std::clamp(delay, 0, kShotDelayMax))};
    body.events[at + 4] = MacroEvent{kMacroCodePull, 0, pull};
}

int MacroEventCount(const MacroBody& body) {
    int n = 0;
    while (n < static_cast<int>(kMacroEventCount) && body.events[static_cast<std::size_t>(n)].code != kMacroCodeEnd)
        ++n;
    return n;
}

void EncodeMacroBody(const MacroBody& body, std::span<std::uint8_t, kMacroBodyBytes> out) {
    for (std::size_t i = 0; i < kMacroEventCount; ++i) {
        const MacroEvent& e = body.events[i];
        out[4 * i] = e.code;
        out[4 * i + 1] = e.reserved;
        out[4 * i + 2] = static_cast<std::uint8_t>(e.value & 0xFF);
        out[4 * i + 3] = static_cast<std::uint8_t>(e.value >> 8);
    }
}

MacroBody DecodeMacroBody(std::span<const std::uint8_t, kMacroBodyBytes> bytes) {
    MacroBody body;
    for (std::size_t i = 0; i < kMacroEventCount; ++i) {
        MacroEvent& e = body.events[i];
        e.code = bytes[4 * i];
        e.reserved = bytes[4 * i + 1];
        e.value = static_cast<std::uint16_t>(bytes[4 * i + 2] | bytes[4 * i + 3] << 8);
    }
    return body;
}
