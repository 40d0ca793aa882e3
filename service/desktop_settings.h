#pragma once
// Applies a profile's desktop values (double-click time, pointer speed and
// precision, wheel lines or page scrolling) to the running desktop and to the
// user's stored mouse settings.
#include "platform/desktop/desktop.h"

namespace service {

struct DesktopValues {
    int doubleClick = 4;   // D, 1..10
    int pointerSpeed = 5;  // P, 1..10
    int precision = 0;     // E, 0 or 1
    int wheel = 3;         // W, 1..10
    int pageScroll = 0;    // S, 0 or 1
};

// Double-click time in milliseconds for D.
constexpr unsigned DoubleClickTime(int d) { return static_cast<unsigned>(1000 - 80 * d); }

// The three steps (double-click, pointer, wheel) in this order; each is
// independent and silent on failure.
void ApplyDesktopSettings(const DesktopValues& values, platform::DesktopMouse& desktop);

}  // namespace service
