#pragma once
// Recoil patterns: up to eight shots, each a delay and a pull (vertical
// 0 or down, horizontal either way), kept in a macro body as five events
// per shot. A pattern fires with code 2..9 for the eight presets (profile
// numbers 0..7) and with code 1 for the user's own.
#include <cstdint>
#include <span>
#include <vector>

#include "store/macro_body.h"
#include "store/macro_files.h"

namespace recoil {

struct Shot {
    int delay = 100;     // ms, 0..999
    int vertical = 0;    // -50..0
    int horizontal = 0;  // -50..50
    friend bool operator==(const Shot&, const Shot&) = default;
};

inline constexpr int kMaxShots = ::kMaxShots;

// The fire code of the pattern numbered `profileNumber`.
std::uint8_t FireCode(int profileNumber);
// The body of `shots` (at most the first eight; values clamped).
MacroBody EncodeShots(int profileNumber, std::span<const Shot> shots);
// The first `count` shots of a body (count clamped to 0..8).
std::vector<Shot> DecodeShots(const MacroBody& body, int count);
// The stored shot count, or, when it is -1, the pull steps in the body.
int ShotCountOf(int storedCount, const MacroBody& body);
// What the editor shows of a count it cannot lay out: no shot becomes one
// shot, more than eight become eight.
int EditableShotCount(int count);
// The preset's body (one implementation, shared with the store's writing
// of the presets).
using ::PresetBody;

}  // namespace recoil
