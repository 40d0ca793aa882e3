#pragma once
// The programs' icons in the program folder: "icons/<program>-<size>.png"
// at each of these pixel sizes (drawn by tools/skin-builder), from which the
// desktop takes what its scale needs.
#include <array>

namespace skin {

inline constexpr std::array<int, 8> kProgramIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace skin
