#include "macro/strokes.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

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

bool IsPress(const MacroEvent& e) { return e.code != kMacroCodeDelay && e.code != kMacroCodeEnd && e.value == 1; }
bool IsRelease(const MacroEvent& e) { return e.code != kMacroCodeDelay && e.code != kMacroCodeEnd && e.value == 0; }

// The first release of the key pressed at `press`, before the end mark;
// -1 when there is none.
int ReleaseAfter(const MacroBody& body, int press) {
    const std::uint8_t code = At(body, press).code;
    for (int j = press + 1; j < kEntries && At(body, j).code != kMacroCodeEnd; ++j)
        if (At(body, j).code == code && IsRelease(At(body, j))) return j;
    return -1;
}

// The last press of the key released at `release`; -1 when there is none.
int PressBefore(const MacroBody& body, int release) {
    const std::uint8_t code = At(body, release).code;
    for (int j = release - 1; j >= 0; --j)
        if (At(body, j).code == code && IsPress(At(body, j))) return j;
    return -1;
}

// A press and a release that belong together: each is the other's partner.
int PartnerOfPress(const MacroBody& body, int press) {
    const int release = ReleaseAfter(body, press);
    return release >= 0 && PressBefore(body, release) == press ? release : -1;
}
int PartnerOfRelease(const MacroBody& body, int release) {
    const int press = PressBefore(body, release);
    return press >= 0 && ReleaseAfter(body, press) == release ? press : -1;
}

Stroke StrokeOfPress(const MacroBody& body, int press) {
    Stroke s{press, IsDelay(body, press + 1)};
    const int release = PartnerOfPress(body, press);
    if (release >= 0 && release != s.Release()) s.release = release;
    return s;
}

Stroke StrokeOfRelease(const MacroBody& body, int release) {
    const int press = PartnerOfRelease(body, release);
    if (press >= 0) return StrokeOfPress(body, press);
    return IsDelay(body, release - 1) ? Stroke{release - 2, true} : Stroke{release - 1, false};
}

// Whether the stroke and every stroke it exchanges places with are in one
// piece and enclose nothing from outside [from, to).
bool OnlyWholeStrokes(const MacroBody& body, int from, int to) {
    for (int j = from; j < to; ++j) {
        const MacroEvent& e = At(body, j);
        if (!IsPress(e) && !IsRelease(e)) continue;
        const Stroke s = IsPress(e) ? StrokeOfPress(body, j) : StrokeOfRelease(body, j);
        if (!s.Whole()) return false;
    }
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
        if (v == 1 && At(body, i - 1).code != kMacroCodeDelay)
            s = StrokeOfPress(body, i - 1);
        else if (v == 0 && At(body, i - 1).code != kMacroCodeDelay)
            s = StrokeOfRelease(body, i - 1);
    } else if (e.value == 1) {
        s = StrokeOfPress(body, i);
    } else if (e.value == 0) {
        s = StrokeOfRelease(body, i);
    }
    return s.first < 0 ? fallback : s;
}

bool ReplaceStrokeKey(MacroBody& body, int length, int selected, std::uint8_t code) {
    length = ClampedLength(length);
    if (!Selectable(length, selected) || EventCodeName(code).empty()) return false;
    const Stroke s = FindStroke(body, selected);
    if (s.first >= length || s.Release() >= length) return false;
    // The new key must not be held anywhere in the stroke's span: its press
    // and release would then pair with the wrong partners.
    for (int j = 0; j < length; ++j) {
        if (j == s.first || At(body, j).code != code || !IsPress(At(body, j))) continue;
        const int release = PartnerOfPress(body, j);
        if (j < s.Release() && (release < 0 || release > s.first)) return false;
    }
    At(body, s.first) = MacroEvent{code, 0, 1};
    At(body, s.Release()) = MacroEvent{code, 0, 0};
    return true;
}

int DeleteStroke(MacroBody& body, int& length, int selected) {
    length = ClampedLength(length);
    if (!Selectable(length, selected) || At(body, selected).code == kMacroCodeEnd) return 0;
    const Stroke s = FindStroke(body, selected);
    if (!s.Whole() && s.Release() < length) {
        // The press and the release, each with the delay after it; what the
        // stroke enclosed stays.
        std::vector<int> gone{s.first};
        if (s.withDelays) gone.push_back(s.first + 1);
        gone.push_back(s.Release());
        if (IsDelay(body, s.Release() + 1) && s.Release() + 1 < length) gone.push_back(s.Release() + 1);
        int kept = 0;
        for (int j = 0; j < length; ++j)
            if (std::find(gone.begin(), gone.end(), j) == gone.end()) At(body, kept++) = At(body, j);
        const int removed = length - kept;
        length = kept;
        ClearFrom(body, length);
        return removed;
    }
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
    if (!OnlyWholeStrokes(body, target, std::min(s.first + s.Length(), length))) return std::nullopt;
    if (!ExchangeRanges(body, length, target, s.Length())) return std::nullopt;
    return target;
}

std::optional<int> MoveStrokeDown(MacroBody& body, int& length, int selected) {
    length = ClampedLength(length);
    if (!Selectable(length, selected)) return std::nullopt;
    const Stroke s = FindStroke(body, selected);
    if (!OnlyWholeStrokes(body, s.first, std::min(s.first + 2 * s.Length(), length))) return std::nullopt;
    if (!ExchangeRanges(body, length, s.first, s.Length())) return std::nullopt;
    return s.first + s.Length();
}

}  // namespace macro
