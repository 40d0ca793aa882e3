/*
 * Converts recoil patterns between the editor's shots and macro bodies, and keeps the editor's
 * value rules. PatternForEditing combines ShotCountOf, EditableShotCount and DecodeShots to lay
 * out columns. The editor reads its edits back through TextValue, RangeOf, Stepped and
 * CorrectedText, and places its columns with ColumnOffset.
 */
#include "recoil/shots.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace recoil {

std::uint8_t FireCode(int profileNumber) {
    // e.g. profile 0 gives 2, 7 gives 9, and 8 or -1 gives 1.
    return profileNumber >= 0 && profileNumber < 8 ? static_cast<std::uint8_t>(profileNumber + 2) : 1;
}

MacroBody EncodeShots(int profileNumber, std::span<const Shot> shots) {
    MacroBody body;
    // Shots past the eighth are dropped.
    const int count = std::min<int>(static_cast<int>(shots.size()), kMaxShots);
    for (int s = 0; s < count; ++s) {
        const Shot& shot = shots[static_cast<std::size_t>(s)];
        PutShot(body, s, FireCode(profileNumber), shot.delay, shot.vertical, shot.horizontal);
    }
    return body;
}

std::vector<Shot> DecodeShots(const MacroBody& body, int count) {
    std::vector<Shot> shots;
    for (int s = 0; s < std::clamp(count, 0, kMaxShots); ++s) {
        // Each shot takes kShotEvents events: event 3 holds the delay, event 4 the pull.
        const auto at = static_cast<std::size_t>(s * kShotEvents);
        const std::uint16_t pull = body.events[at + 4].value;
        // Low byte 5 gives vertical -5; the high byte is the horizontal offset plus kShotPullMax,
        // so a high byte of kShotPullMax gives 0.
        shots.push_back(Shot{body.events[at + 3].value, -static_cast<int>(pull & 0xFF), static_cast<int>(pull >> 8) - kShotPullMax});
    }
    return shots;
}

int ShotCountOf(int storedCount, const MacroBody& body) {
    // -1 means no count was stored, so the pull events are counted instead.
    if (storedCount != -1) return storedCount;
    return static_cast<int>(std::count_if(body.events.begin(), body.events.end(),
                                          [](const MacroEvent& e) { return e.code == kMacroCodePull; }));
}

int EditableShotCount(int count) { return std::clamp(count, 1, kMaxShots); }

EditedPattern PatternForEditing(int storedCount, const MacroBody& body) {
    EditedPattern pattern;
    const int held = ShotCountOf(storedCount, body);
    pattern.count = EditableShotCount(held);
    // Decodes with the held count, not the editable one: a held 0 decodes nothing but still shows
    // one default column.
    const std::vector<Shot> decoded = DecodeShots(body, held);
    for (int c = 0; c < static_cast<int>(decoded.size()); ++c) {
        const auto pull = static_cast<std::size_t>(c * kShotEvents + 4);
        // A decoded shot is used only where its event 4 really is a pull.
        if (body.events[pull].code == kMacroCodePull) pattern.shots[static_cast<std::size_t>(c)] = decoded[static_cast<std::size_t>(c)];
    }
    return pattern;
}

ValueRange RangeOf(ShotValue value) {
    switch (value) {
    case ShotValue::Delay: return {0, kShotDelayMax};
    case ShotValue::Vertical: return {-kShotPullMax, 0};
    case ShotValue::Horizontal: break;
    }
    return {-kShotPullMax, kShotPullMax};
}

int TextValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // Leading blanks are skipped first, e.g. "  -12ab" reads -12 and "" reads 0.
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long magnitude = 0;
    constexpr long long kLimit = 1LL << 31;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = std::min(kLimit, magnitude * 10 + (text[i] - '0'));
    const long long value = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

int Stepped(ShotValue value, std::string_view text, int step) {
    const ValueRange range = RangeOf(value);
    // long long, so a value at INT_MAX plus one step cannot overflow before the clamp.
    const long long moved = static_cast<long long>(TextValue(text)) + step;
    return static_cast<int>(std::clamp<long long>(moved, range.low, range.high));
}

namespace {

std::string Tidied(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // e.g. "1-2" becomes "12".
        if (text[i] == '-' && i != 0) continue;
        out += text[i];
    }
    if (out == "-0") return out;
    const std::size_t digits = !out.empty() && out[0] == '-' ? 1 : 0;
    // Strips leading zeros but keeps the last character: "-007" becomes "-7", "000" becomes "0".
    std::size_t zeros = 0;
    while (digits + zeros + 1 < out.size() && out[digits + zeros] == '0') ++zeros;
    out.erase(digits, zeros);
    return out;
}

}  // namespace

std::optional<std::string> CorrectedText(ShotValue value, std::string_view text) {
    const ValueRange range = RangeOf(value);
    if (value == ShotValue::Delay) {
        // Delays are bounded only from above here.
        if (TextValue(text) > range.high) return std::to_string(range.high);
        return std::nullopt;
    }
    const std::string tidied = Tidied(text);
    const int number = TextValue(tidied);
    if (number < range.low) return std::to_string(range.low);
    if (number > range.high) return std::to_string(range.high);
    // The tidied text is returned only when tidying changed it.
    if (tidied != text) return tidied;
    return std::nullopt;
}

int ColumnOffset(int column, int shotCount) {
    // e.g. 3 shots: 390 / 3 = 130, so column 2 sits at 260; a count of 0 counts as 1.
    return column * (kColumnSpan / std::clamp(shotCount, 1, kMaxShots));
}

}  // namespace recoil
