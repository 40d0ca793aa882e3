#include "service/desktop_settings.h"

#include <string>

#include "platform/log/log.h"

namespace service {

void ApplyDesktopSettings(const DesktopValues& v, platform::DesktopMouse& desktop) {
    // Double-click time, for the session and stored (only into an existing
    // store: this step never creates it).
    const unsigned t = DoubleClickTime(v.doubleClick);
    desktop.SetDoubleClickTime(t);
    if (desktop.OpenMouseKey(false)) desktop.WriteMouseValue("DoubleClickSpeed", std::to_string(t));
    platform::log::Debug("RefreshDoubleClickSpeed\n");

    // Pointer precision and speed; this step creates the store when needed.
    const bool precise = v.precision != 0;
    if (desktop.OpenMouseKey(true)) {
        desktop.WriteMouseValue("MouseSpeed", precise ? "1" : "0");
        desktop.WriteMouseValue("MouseThreshold1", precise ? "6" : "0");
        desktop.WriteMouseValue("MouseThreshold2", precise ? "10" : "0");
    }
    if (precise)
        desktop.SetAcceleration(6, 10, 1);
    else
        desktop.SetAcceleration(0, 0, 0);
    desktop.SetPointerSpeed(2 * v.pointerSpeed);
    platform::log::Debug("RefreshMouseMoveSpeed\n");

    // Wheel: a page per notch overrides the line count.
    desktop.SetWheelScrollLines(v.pageScroll != 0 ? platform::kWheelPageScroll
                                                  : static_cast<std::uint32_t>(v.wheel));
    platform::log::Debug("RefreshScrollLine\n");
    desktop.Commit();
}

}  // namespace service
