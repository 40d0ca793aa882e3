#include "platform/hook/capture.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/log/log.h"

namespace platform::hook {

// The display connection of the capture, with XInput2 raw key and button
// events selected on the root window of every master device.
class XSource {
public:
    static std::unique_ptr<XSource> Open(const std::string& name, std::string* why) {
        if (name.empty()) {
            *why = "no X display (DISPLAY is not set)";
            return nullptr;
        }
        Display* display = XOpenDisplay(name.c_str());
        if (!display) {
            *why = "cannot open the X display " + name;
            return nullptr;
        }
        auto source = std::unique_ptr<XSource>(new XSource(display, name));
        int event = 0, error = 0;
        if (!XQueryExtension(display, "XInputExtension", &source->opcode_, &event, &error)) {
            *why = "the X display " + name + " has no XInput extension";
            return nullptr;
        }
        int major = 2, minor = 2;
        if (XIQueryVersion(display, &major, &minor) != Success) {
            *why = "the X display " + name + " has XInput " + std::to_string(major) + "." + std::to_string(minor) +
                   ", raw events need 2.0";
            return nullptr;
        }
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
        XIEventMask mask;
        mask.deviceid = XIAllMasterDevices;
        mask.mask_len = sizeof bits;
        mask.mask = bits;
        XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
        XSync(display, False);
        if (source->lost_) {
            *why = "lost the X display " + name;
            return nullptr;
        }
        return source;
    }

    ~XSource() {
        XCloseDisplay(display_);
        Forget();
    }
    XSource(const XSource&) = delete;
    XSource& operator=(const XSource&) = delete;

    int Fd() const { return ConnectionNumber(display_); }
    bool Lost() const { return lost_; }
    const std::string& Name() const { return name_; }

    // Hands every transition the display has sent so far to `handle`; with
    // `roundTrip`, first waits until the server has answered a request sent
    // now, so that everything it processed before is included.
    template <typename Handle>
    void Read(bool roundTrip, Handle&& handle) {
        if (lost_) return;
        if (roundTrip) XSync(display_, False);
        while (!lost_ && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            XGenericEventCookie* cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != opcode_) continue;
            if (!XGetEventData(display_, cookie)) continue;
            const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
            std::optional<HookEvent> transition;
            switch (cookie->evtype) {
            case XI_RawKeyPress:
            case XI_RawKeyRelease:
                // X keycodes are the kernel's plus 8; auto-repeat is left out.
                if (raw->detail >= 8 && !(raw->flags & XIKeyRepeat))
                    transition = KeyTransition(static_cast<unsigned>(raw->detail - 8), cookie->evtype == XI_RawKeyRelease);
                break;
            case XI_RawButtonPress:
            case XI_RawButtonRelease:
                transition = XButtonTransition(static_cast<unsigned>(raw->detail), cookie->evtype == XI_RawButtonRelease);
                break;
            default:
                break;
            }
            XFreeEventData(display_, cookie);
            if (transition) handle(*transition);
        }
        if (lost_ && !reported_) {
            reported_ = true;
            log::Warning("input hook: lost the X display " + name_ + "; no more key and button events");
        }
    }

private:
    XSource(Display* display, std::string name) : display_(display), name_(std::move(name)) {
        // A broken connection must not end the program, which is what Xlib
        // does by default: its I/O error handler exits. The handler is one for
        // the whole process, so ours handles only the capture's connections,
        // passes every other display to the handler it replaced, and is put
        // back when the last capture connection closes.
        std::lock_guard lock(HandlerMutex());
        if (Open().empty()) previous_ = XSetIOErrorHandler(&OnIOError);
        Open().push_back(this);
        XSetIOErrorExitHandler(display_, [](Display*, void* self) { static_cast<XSource*>(self)->lost_ = true; }, this);
    }

    static std::mutex& HandlerMutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<XSource*>& Open() {
        static std::vector<XSource*> open;
        return open;
    }
    static int OnIOError(Display* display) {
        XIOErrorHandler previous;
        {
            std::lock_guard lock(HandlerMutex());
            for (XSource* source : Open()) {
                if (source->display_ == display) {
                    source->lost_ = true;
                    return 0;
                }
            }
            previous = previous_;
        }
        return previous ? previous(display) : 0;
    }
    void Forget() {
        std::lock_guard lock(HandlerMutex());
        std::erase(Open(), this);
        if (Open().empty()) {
            const XIOErrorHandler current = XSetIOErrorHandler(previous_);
            if (current != &OnIOError) XSetIOErrorHandler(current);  // replaced since: keep that one
            previous_ = nullptr;
        }
    }

    static inline XIOErrorHandler previous_ = nullptr;
    Display* display_;
    std::string name_;
    int opcode_ = 0;
    std::atomic<bool> lost_{false};
    bool reported_ = false;
};

namespace {

constexpr std::size_t kLongBits = sizeof(unsigned long) * CHAR_BIT;

bool TestBit(const unsigned long* bits, unsigned bit) { return (bits[bit / kLongBits] >> (bit % kLongBits)) & 1UL; }

// Whether the device can produce a key or button transition we translate.
bool HasKeysOrButtons(int fd) {
    unsigned long types[EV_MAX / kLongBits + 1] = {};
    if (ioctl(fd, EVIOCGBIT(0, sizeof types), types) < 0 || !TestBit(types, EV_KEY)) return false;
    unsigned long keys[KEY_MAX / kLongBits + 1] = {};
    if (ioctl(fd, EVIOCGBIT(EV_KEY, sizeof keys), keys) < 0) return false;
    for (unsigned code = 0; code <= KEY_MAX; ++code)
        if (TestBit(keys, code) && LinuxKeyOrButtonTransition(code, false)) return true;
    return false;
}

// The number of an "eventN" node, or -1.
int EventNumber(const char* name) {
    if (std::strncmp(name, "event", 5) != 0 || name[5] == '\0') return -1;
    char* end = nullptr;
    const long n = std::strtol(name + 5, &end, 10);
    return (*end == '\0' && n >= 0 && n < INT_MAX) ? static_cast<int>(n) : -1;
}

std::vector<InputDevice> OpenInputDevices(const std::string& folder, std::string* why) {
    std::vector<InputDevice> devices;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        *why = folder + ": " + log::ErrorText(errno);
        return devices;
    }
    std::vector<int> numbers;
    while (const dirent* entry = readdir(dir)) {
        const int n = EventNumber(entry->d_name);
        if (n >= 0) numbers.push_back(n);
    }
    closedir(dir);
    std::sort(numbers.begin(), numbers.end());
    std::string refused;
    std::size_t refusedCount = 0;
    for (const int n : numbers) {
        const std::string path = folder + "/event" + std::to_string(n);
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (refused.empty()) refused = path + ": " + log::ErrorText(errno);
            ++refusedCount;
            continue;
        }
        if (!HasKeysOrButtons(fd)) {
            close(fd);
            continue;
        }
        devices.push_back({fd, path});
    }
    if (devices.empty()) {
        if (numbers.empty())
            *why = "no input device in " + folder;
        else if (refusedCount > 0)
            *why = "no readable input device with keys or buttons in " + folder + " (" + refused +
                   (refusedCount > 1 ? ", and " + std::to_string(refusedCount - 1) + " more" : "") + ")";
        else
            *why = "no input device with keys or buttons in " + folder;
    }
    return devices;
}

}  // namespace

SourceOptions OptionsFromEnvironment() {
    SourceOptions options;
    const char* display = std::getenv("DISPLAY");
    options.display = display ? display : "";
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    options.waylandSession = wayland && *wayland;
    const char* devices = std::getenv("FENNIMO_INPUT_DEVICES");
    options.deviceFolder = devices && *devices ? devices : "/dev/input";
    return options;
}

Sources::Sources() = default;
Sources::Sources(Sources&&) noexcept = default;
Sources::~Sources() {
    for (const InputDevice& device : devices) close(device.fd);
}

std::uint32_t Sources::Bits() const {
    return (x ? kXDisplaySource : kNoSource) | (devices.empty() ? kNoSource : kInputDeviceSource);
}

std::string Sources::Description() const {
    if (x) return "the X display " + x->Name() + " (XInput2 raw events)";
    std::string text = std::to_string(devices.size()) + (devices.size() == 1 ? " input device (" : " input devices (");
    for (std::size_t i = 0; i < devices.size(); ++i) text += (i ? ", " : "") + devices[i].path;
    return text + ")";
}

Sources OpenSources(const SourceOptions& options) {
    Sources sources;
    std::string whyX, whyDevices;
    const auto tryX = [&] { return (sources.x = XSource::Open(options.display, &whyX)) != nullptr; };
    const auto tryDevices = [&] {
        sources.devices = OpenInputDevices(options.deviceFolder, &whyDevices);
        return !sources.devices.empty();
    };
    const bool found = options.waylandSession ? (tryDevices() || tryX()) : (tryX() || tryDevices());
    if (options.log) {
        if (found)
            log::Warning("input hook: capturing key and button events from " + sources.Description());
        else
            log::Warning("input hook: no source of key and button events: " + whyX + "; " + whyDevices);
    }
    return sources;
}

Capture::Capture(Sources sources, Deliver deliver)
    : sources_(std::move(sources)), deliver_(std::move(deliver)), bits_(sources_.Bits()) {
    if (bits_ == kNoSource) return;
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_ < 0) {
        log::Warning("input hook: cannot start capturing: eventfd: " + log::ErrorText(errno));
        bits_ = kNoSource;  // the sources close with the capture
        return;
    }
    thread_ = std::thread([this] { Run(); });
}

Capture::~Capture() {
    if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
        // Ended from the capture thread itself (the process exiting there).
        thread_.detach();
        return;
    }
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = write(wake_, &one, sizeof one);
        thread_.join();
    }
    if (wake_ >= 0) close(wake_);
}

void Capture::Enable(bool keys, bool buttons) {
    std::unique_lock lock(mutex_);
    wantKeys_ = keys;
    wantButtons_ = buttons;
    const std::uint64_t request = ++requested_;
    if (!thread_.joinable()) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(wake_, &one, sizeof one);
    if (!applied_.wait_for(lock, std::chrono::seconds(1), [&] { return taken_ >= request; }))
        log::Warning("input hook: the capture thread did not take the switch within a second");
}

void Capture::Offer(const HookEvent& event) {
    if (event.mouse ? buttons_ : keys_) deliver_(event);
}

void Capture::ReadDisplay(bool roundTrip) {
    if (!sources_.x) return;
    sources_.x->Read(roundTrip, [this](const HookEvent& e) { Offer(e); });
    // Xlib leaves a broken display locked by the thread that met the error:
    // only this thread can close it.
    if (sources_.x->Lost()) sources_.x.reset();
}

// Reads what the device holds; false when it is gone.
bool Capture::ReadDevice(InputDevice& device) {
    input_event events[64];
    for (;;) {
        const ssize_t n = read(device.fd, events, sizeof events);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) return true;
            log::Warning("input hook: stopped reading " + device.path + ": " + log::ErrorText(errno));
            return false;
        }
        if (n == 0) {
            log::Warning("input hook: stopped reading " + device.path + ": closed");
            return false;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(n) / sizeof(input_event); ++i) {
            const input_event& e = events[i];
            // value 2 is auto-repeat
            if (e.type != EV_KEY || (e.value != 0 && e.value != 1)) continue;
            if (const auto transition = LinuxKeyOrButtonTransition(e.code, e.value == 0)) Offer(*transition);
        }
    }
}

bool Capture::HandleWake() {
    std::uint64_t count = 0;
    [[maybe_unused]] auto n = read(wake_, &count, sizeof count);
    bool keys, buttons;
    std::uint64_t request;
    {
        std::lock_guard lock(mutex_);
        if (stop_) return false;
        keys = wantKeys_;
        buttons = wantButtons_;
        request = requested_;
    }
    // What arrived before the switch goes by the setting it arrived under.
    ReadDisplay(true);
    std::erase_if(sources_.devices, [this](InputDevice& device) {
        if (ReadDevice(device)) return false;
        close(device.fd);
        return true;
    });
    keys_ = keys;
    buttons_ = buttons;
    {
        std::lock_guard lock(mutex_);
        taken_ = request;
    }
    applied_.notify_all();
    return true;
}

void Capture::Run() {
    std::vector<pollfd> fds;
    for (;;) {
        fds.clear();
        fds.push_back({wake_, POLLIN, 0});
        const bool display = sources_.x && !sources_.x->Lost();
        if (display) fds.push_back({sources_.x->Fd(), POLLIN, 0});
        for (const InputDevice& device : sources_.devices) fds.push_back({device.fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            log::Warning("input hook: stopped capturing: poll: " + log::ErrorText(errno));
            // Still answer switches and the stop.
            pollfd wake{wake_, POLLIN, 0};
            while (poll(&wake, 1, -1) >= 0 || errno == EINTR)
                if ((wake.revents & POLLIN) && !HandleWake()) return;
            return;
        }
        if (fds[0].revents & POLLIN) {
            if (!HandleWake()) return;
            continue;
        }
        std::size_t next = 1;
        if (display) {
            if (fds[next].revents) ReadDisplay(false);
            ++next;
        }
        bool gone = false;
        for (std::size_t i = 0; i < sources_.devices.size(); ++i, ++next) {
            if (fds[next].revents && !ReadDevice(sources_.devices[i])) {
                close(sources_.devices[i].fd);
                sources_.devices[i].fd = -1;
                gone = true;
            }
        }
        if (gone) std::erase_if(sources_.devices, [](const InputDevice& d) { return d.fd < 0; });
    }
}

}  // namespace platform::hook
