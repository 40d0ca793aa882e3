#include "macro/strokes.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "macro/key_names.h"

namespace macro {
namespace {

constexpr int kEntries = static_cast<int>(kMacroEventCount);

MacroEvent& At(MacroBody& body, int index) { return body.events[static_cast<std::size_t>(index)]; }
const MacroEvent& At(const MacroBody& body, int index) { return body.events[static_cast<std::size_t>(index)]; }

bool IsDelay(const MacroBody& body, int index) {
    return index >= 0 && index < kEntries && At(body, index).code == kMacroCodeDelay;
}

int ClampedLength(int length) { return std::clamp(length, 0, kEntries); }

// Whatever an edit leaves behind the end is cleared, also what a damaged
// file may have put there: a later edit that grows the macro must not bring
// it back to life.
void ClearFrom(MacroBody& body, int length) {
    for (int j = length; j < kEntries; ++j) At(body, j) = MacroEvent{};
}

// A selection the editor can act on: an entry in use.
bool Selectable(int length, int selected) { return selected >= 0 && selected < length; }

// Exchanges the adjacent ranges [first, first+count) and [first+count,
// first+2*count) entry for entry. The later range may be the last stroke
// lacking its trailing delay; that delay is added (and the length grows)
// rather than moving an empty entry into the body. Anything else that would
// bring an empty entry inside the body is refused, so that the macro is not
// cut short when it is stored and read back.
bool ExchangeRanges(MacroBody& body, int& length, int first, int count) {
    const int second = first + count;
    const bool whole = second + count <= length;
    const bool missingTrailingDelay = count == 4 && second + 3 == length && length < kEntries;
    if (first < 0 || !(whole || missingTrailingDelay)) return false;
    for (int k = 0; k < count; ++k) {
        if (k == 3 && At(body, second + k).code == kMacroCodeEnd) {
            At(body, second + k) = MacroEvent{kMacroCodeDelay, 0, kMovedStrokeDelayMs};
            ++length;
        }
        std::swap(At(body, first + k), At(body, second + k));
    }
    ClearFrom(body, length);
    return true;
}

}  // namespace

Stroke FindStroke(const MacroBody& body, int selected) {
    const Stroke fallback{0, true};
    if (selected < 0 || selected >= kEntries) return fallback;
    const int i = selected;
    const MacroEvent& e = At(body, i);
    Stroke s = fallback;
    if (e.code == kMacroCodeDelay) {
        // A delay follows either the press or the release of its stroke.
        const int v = i > 0 ? At(body, i - 1).value : -1;
        if (v == 1)
            s = {i - 1, true};
        else if (v == 0)
            s = {i - 3, true};
    } else if (e.value == 1) {
        s = {i, IsDelay(body, i + 1)};
    } else if (e.value == 0) {
        s = IsDelay(body, i - 1) ? Stroke{i - 2, true} : Stroke{i - 1, false};
    }
    return s.first < 0 ? fallback : s;
}

bool ReplaceStrokeKey(MacroBody& body, int length, int selected, std::uint8_t code) {
    length = ClampedLength(length);
    if (!Selectable(length, selected) || EventCodeName(code).empty()) return false;
    const Stroke s = FindStroke(body, selected);
    if (s.first >= length || s.Release() >= length) return false;
    At(body, s.first) = MacroEvent{code, 0, 1};
    At(body, s.Release()) = MacroEvent{code, 0, 0};
    return true;
}

int DeleteStroke(MacroBody& body, int& length, int selected) {
    length = ClampedLength(length);
    if (!Selectable(length, selected) || At(body, selected).code == kMacroCodeEnd) return 0;
    const Stroke s = FindStroke(body, selected);
    const int removed = std::min(s.Length(), length - s.first);
    for (int j = s.first; j + removed < length; ++j) At(body, j) = At(body, j + removed);
    length -= removed;
    ClearFrom(body, length);
    return removed;
}

std::optional<int> MoveStrokeUp(MacroBody& body, int& length, int selected) {
    length = ClampedLength(length);
    if (!Selectable(length, selected)) return std::nullopt;
    const Stroke s = FindStroke(body, selected);
    if (s.first < s.Length()) return std::nullopt;
    const int target = s.first - s.Length();
    if (!ExchangeRanges(body, length, target, s.Length())) return std::nullopt;
    return target;
}

std::optional<int> MoveStrokeDown(MacroBody& body, int& length, int selected) {
    length = ClampedLength(length);
    if (!Selectable(length, selected)) return std::nullopt;
    const Stroke s = FindStroke(body, selected);
    if (!ExchangeRanges(body, length, s.first, s.Length())) return std::nullopt;
    return s.first + s.Length();
}

}  // namespace macro
