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
//
// The GNOME values are written by a short-lived helper program
// (kGnomeMouseHelper, next to the service), all of one apply in one run:
// GIO and the settings backend it loads (dconf, with its bus thread) would
// otherwise stay mapped in the resident service for good, although they
// are needed for a moment per apply.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
    // The session values set since the last commit take effect, together.
    virtual void Commit() {}
};

// The helper program that writes GNOME mouse settings: run as
// `hid-gnome-mouse KEY VALUE ...`, each VALUE in GVariant text form; keys the
// installed schema lacks are skipped.
inline constexpr const char* kGnomeMouseHelper = "hid-gnome-mouse";

class LinuxDesktopMouse : public DesktopMouse {
public:
    // `storedFile`: the file of stored values (normally DesktopMouseFile());
    // `gnomeHelper`: the path of the kGnomeMouseHelper program (normally in
    // ProgramFolder()); without it the GNOME step is skipped.
    // `runHelper`: runs the helper with its arguments (the helper's path
    // first); by default the call waits for the helper to end.
    using HelperRunner = std::function<void(const std::vector<std::string>& argv)>;
    LinuxDesktopMouse(std::string storedFile, std::string gnomeHelper, HelperRunner runHelper = {});
    ~LinuxDesktopMouse() override;

    bool OpenMouseKey(bool create) override;
    bool WriteMouseValue(const std::string& name, const std::string& text) override;
    void SetDoubleClickTime(unsigned milliseconds) override;
    void SetAcceleration(int threshold1, int threshold2, int acceleration) override;
    void SetPointerSpeed(int speed) override;
    void SetWheelScrollLines(std::uint32_t lines) override;
    // Runs the GNOME helper once with the values set since the last commit.
    void Commit() override;

private:
    bool StoreValue(const char* section, const std::string& name, const std::string& text);
    std::string stored_;
    std::string gnomeHelper_;
    HelperRunner runHelper_;
    // GNOME keys and their values in GVariant text form, for the next commit.
    std::vector<std::pair<std::string, std::string>> gnomePending_;
};

// Writes the GNOME mouse settings named on the command line (KEY VALUE
// pairs, see kGnomeMouseHelper) and waits until the backend has them. The
// helper program's whole work; 0, also when the schema or a key is missing
// (silent, as every desktop step), 2 on malformed arguments.
int WriteGnomeMouseSettings(int argc, char** argv);

// "<app-data>/Talvex/Fennimo/DesktopMouse", or "" when the application-data
// folder is unknown.
std::string DesktopMouseFile();

// Section names of the stored values.
inline constexpr const char* kMouseSection = "Control Panel\\Mouse";
inline constexpr const char* kDesktopSection = "Control Panel\\Desktop";

}  // namespace platform
