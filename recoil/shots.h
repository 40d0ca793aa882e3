#pragma once
// Recoil patterns: up to eight shots, each a delay and a pull (vertical
// 0 or down, horizontal either way), kept in a macro body as five events
// per shot. A pattern fires with code 2..9 for the eight presets (profile
// numbers 0..7) and with code 1 for the user's own.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// ---- Editing the values of a shot -------------------------------------------

enum class ShotValue { Delay, Vertical, Horizontal };
struct ValueRange {
    int low = 0;
    int high = 0;
};
ValueRange RangeOf(ShotValue value);
// An edit's text read as a decimal integer: leading blanks, an optional sign,
// then digits up to the first other character (none: 0); saturates instead of
// overflowing.
int TextValue(std::string_view text);
// A plus or minus button: the text's value moved by `step`, kept in range.
int Stepped(ShotValue value, std::string_view text, int step);
// What an edit should show once a key is released in it, or nothing when its
// text stays. A delay above its range becomes the bound. An offset is first
// tidied (a minus sign anywhere but first and leading zeros that add nothing
// are dropped; "-0" stays as the user may be typing a negative number), then
// replaced by the nearest bound when out of range.
std::optional<std::string> CorrectedText(ShotValue value, std::string_view text);

// What the editor lays out for a stored pattern: the count it can show and
// eight columns, each the body's shot where the body holds one within the
// count and the default shot otherwise (so a column shown later starts from
// the defaults, and a body without its pull step shows no made-up values).
struct EditedPattern {
    int count = 1;
    std::array<Shot, kMaxShots> shots{};
};
EditedPattern PatternForEditing(int storedCount, const MacroBody& body);

// The editor's columns share a span: column c of `shotCount` columns sits
// c * (span / shotCount) to the right of the first (the division truncates).
inline constexpr int kColumnSpan = 390;
int ColumnOffset(int column, int shotCount);

}  // namespace recoil
