#pragma once
// Numbered window messages that both programs and the controls exchange.
// Plain constants, no dependencies: usable from plain C++ models.
#include <cstdint>

namespace msg {

constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_COMMAND = 0x0111;
constexpr std::uint32_t WM_TIMER = 0x0113;
constexpr std::uint32_t WM_DEVICECHANGE = 0x0219;
constexpr std::uint32_t WM_USER = 1024;

}  // namespace msg
