#pragma once
// The desktop's mouse settings: the double-click time, pointer acceleration
// and speed, and the wheel, for the running session and stored for the user.
//
// DesktopMouse is the small set of operations the service's desktop logic is
// written against; LinuxDesktopMouse realises it on a Linux desktop:
//   - stored values: text values of section [Control Panel\Mouse] (and
//     [Control Panel\Desktop] for the wheel) of the file
//     <app-data>/Talvex/Fennimo/DesktopMouse;
//   - running desktop: the GNOME mouse settings (GSettings schema
//     org.gnome.desktop.peripherals.mouse) where that schema is installed,
//     and the core pointer acceleration of the X11 display named by DISPLAY
//     when one can be opened.
// Every operation is independent and silent on failure.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Wheel "lines" that mean one page per notch.
inline constexpr std::uint32_t kWheelPageScroll = 0xFFFFFFFF;

class DesktopMouse {
public:
    virtual ~DesktopMouse() = default;

    // Opens the user's stored mouse settings for writing; with `create` a
    // missing store is created. False when it cannot be opened.
    virtual bool OpenMouseKey(bool create) = 0;
    // Stores one text value in the opened mouse settings.
    virtual bool WriteMouseValue(const std::string& name, const std::string& text) = 0;

    // Running desktop.
    virtual void SetDoubleClickTime(unsigned milliseconds) = 0;
    // Acceleration thresholds and acceleration (0, 0, 0 turns it off).
    virtual void SetAcceleration(int threshold1, int threshold2, int acceleration) = 0;
    // Pointer speed 1..20 (10 is the neutral speed).
    virtual void SetPointerSpeed(int speed) = 0;
    // Wheel lines per notch, or kWheelPageScroll; kept for the user.
    virtual void SetWheelScrollLines(std::uint32_t lines) = 0;
};

class LinuxDesktopMouse : public DesktopMouse {
public:
    // `storedFile`: the file of stored values (normally DesktopMouseFile()).
    explicit LinuxDesktopMouse(std::string storedFile);
    ~LinuxDesktopMouse() override;

    bool OpenMouseKey(bool create) override;
    bool WriteMouseValue(const std::string& name, const std::string& text) override;
    void SetDoubleClickTime(unsigned milliseconds) override;
    void SetAcceleration(int threshold1, int threshold2, int acceleration) override;
    void SetPointerSpeed(int speed) override;
    void SetWheelScrollLines(std::uint32_t lines) override;

private:
    bool StoreValue(const char* section, const std::string& name, const std::string& text);
    struct Gnome;
    std::string stored_;
    std::unique_ptr<Gnome> gnome_;
};

// "<app-data>/Talvex/Fennimo/DesktopMouse", or "" when the application-data
// folder is unknown.
std::string DesktopMouseFile();

// Section names of the stored values.
inline constexpr const char* kMouseSection = "Control Panel\\Mouse";
inline constexpr const char* kDesktopSection = "Control Panel\\Desktop";

}  // namespace platform
