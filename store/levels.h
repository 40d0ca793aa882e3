#pragma once
// What a sensitivity level's stored value means: the mouse's resolution in
// dots per inch, from the value 1..7; 0 switches the level off.
#include <array>
#include <cstddef>
#include <optional>

namespace store {

inline constexpr std::array<int, 8> kLevelResolutions = {0, 600, 1200, 2000, 3000, 4000, 5000, 7000};

// The resolution of a level value; nothing for 0 (level off) and values
// outside the table.
inline std::optional<int> LevelResolution(int value) {
    if (value <= 0 || value >= static_cast<int>(kLevelResolutions.size())) return std::nullopt;
    return kLevelResolutions[static_cast<std::size_t>(value)];
}

}  // namespace store
