#include "recoil/shots.h"

#include <algorithm>

namespace recoil {

std::uint8_t FireCode(int profileNumber) {
    return profileNumber >= 0 && profileNumber < 8 ? static_cast<std::uint8_t>(profileNumber + 2) : 1;
}

MacroBody EncodeShots(int profileNumber, std::span<const Shot> shots) {
    MacroBody body;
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
        const auto at = static_cast<std::size_t>(s * kShotEvents);
        const std::uint16_t pull = body.events[at + 4].value;
        shots.push_back(Shot{body.events[at + 3].value, -static_cast<int>(pull & 0xFF), static_cast<int>(pull >> 8) - 50});
    }
    return shots;
}

int ShotCountOf(int storedCount, const MacroBody& body) {
    if (storedCount != -1) return storedCount;
    return static_cast<int>(std::count_if(body.events.begin(), body.events.end(),
                                          [](const MacroEvent& e) { return e.code == kMacroCodePull; }));
}

int EditableShotCount(int count) { return std::clamp(count, 1, kMaxShots); }

}  // namespace recoil
