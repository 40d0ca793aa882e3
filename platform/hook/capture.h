#pragma once
// Global key and mouse-button capture on its own thread, from one source:
//   - the X display: XInput2 raw key and button events on the root window,
//     through a display connection of the capture's own (an XWayland
//     display included, which sees only what X clients see);
//   - the kernel's input devices (/dev/input/event*) that the user may read
//     and that have keys or buttons, read without blocking.
// In a Wayland session the input devices come first when any is readable,
// because XWayland sees no input while a native Wayland window has the
// focus; elsewhere the X display comes first, and the devices are the
// fallback when there is no display. Never both, so no transition arrives
// twice.
//
// Each transition becomes one HookEvent handed, on the capture thread and in
// the order of the source, to the delivery function, as long as delivery of
// its kind (keys, buttons) is switched on. Key auto-repeat is left out.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/hook/key_table.h"

namespace platform::hook {

enum SourceBits : std::uint32_t {
    kNoSource = 0,
    kXDisplaySource = 1,
    kInputDeviceSource = 2,
};

// Where to look for the sources.
struct SourceOptions {
    std::string display;        // X display name; empty: none
    std::string deviceFolder;   // folder of event* device nodes
    bool waylandSession = false;
    bool log = true;            // say on standard error what is used, or why nothing
};

// The options of this process's environment: $DISPLAY, $WAYLAND_DISPLAY, and
// the input devices in /dev/input, or in $FENNIMO_INPUT_DEVICES when set
// (another folder of device nodes, used by tests to hide the real ones).
SourceOptions OptionsFromEnvironment();

// An open input device.
struct InputDevice {
    int fd = -1;
    std::string path;
};

class XSource;

// The opened source: at most one of the display and the devices.
struct Sources {
    Sources();
    Sources(Sources&&) noexcept;
    Sources& operator=(Sources&&) = delete;
    ~Sources();  // closes whatever is still open
    std::unique_ptr<XSource> x;
    std::vector<InputDevice> devices;
    std::uint32_t Bits() const;
    std::string Description() const;
};

// Opens the source to use as the header describes.
Sources OpenSources(const SourceOptions& options);

using Deliver = std::function<void(const HookEvent&)>;

class Capture {
public:
    // Starts reading `sources` on a thread of its own (no thread when there is
    // no source). Delivery starts switched off.
    Capture(Sources sources, Deliver deliver);
    // Stops the thread and closes every source; nothing is delivered after.
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // The sources in use (SourceBits); 0 when there is none.
    std::uint32_t SourcesInUse() const { return bits_; }

    // Switches delivery of keys and of buttons. Transitions the thread has
    // already received are handled under the previous setting first, so a
    // transition that happened before the call is never delivered after a
    // switch off, nor one from before a switch on. Returns once the thread
    // has taken the switch (at most about a second when it is stuck).
    void Enable(bool keys, bool buttons);

private:
    void Run();
    bool HandleWake();
    void ReadDisplay(bool roundTrip);
    bool ReadDevice(InputDevice& device);
    void Offer(const HookEvent& event);

    Sources sources_;
    Deliver deliver_;
    std::uint32_t bits_ = 0;
    int wake_ = -1;  // eventfd: a switch or the stop is waiting

    std::mutex mutex_;
    std::condition_variable applied_;
    bool wantKeys_ = false, wantButtons_ = false, stop_ = false;
    std::uint64_t requested_ = 0, taken_ = 0;

    // The thread's own copy of the switches.
    bool keys_ = false, buttons_ = false;
    std::thread thread_;
};

}  // namespace platform::hook
