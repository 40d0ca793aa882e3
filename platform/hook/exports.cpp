// The C exports of libKelvra.so, loaded by the macro editor. Keys and mouse
// buttons are installed, switched and removed separately, but share one
// capture: it starts with the first install and stops, closing its display
// connection and devices, once both are removed. Every transition is posted
// from the capture thread through the host's post function (handed over with
// sethookpost) to the installed window: keys as kHookEventMessage, buttons
// as kHookEventMessage2, which the editor handles alike.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>

#include "platform/hook/library.h"
#include "platform/hook/capture.h"
#include "platform/log/log.h"

namespace {

using namespace platform::hook;
namespace exports = platform::hook::hook_exports;

struct State {
    std::mutex mutex;  // the GUI thread's calls
    bool keysInstalled = false, buttonsInstalled = false;
    bool keysOn = false, buttonsOn = false;
    std::unique_ptr<Capture> capture;

    // Read by the capture thread.
    std::atomic<exports::PostFunction> post{nullptr};
    std::atomic<std::uint32_t> keyWindow{0}, buttonWindow{0};
    std::atomic<bool> postFailed{false};

    ~State() { capture.reset(); }  // the thread ends before the library goes
};

State& TheState() {
    static State state;
    return state;
}

void Deliver(const HookEvent& event) {
    State& s = TheState();
    const exports::PostFunction post = s.post.load();
    const std::uint32_t window = event.mouse ? s.buttonWindow.load() : s.keyWindow.load();
    if (!post || window == 0) return;
    const std::uint32_t msg = event.mouse ? kHookEventMessage2 : kHookEventMessage;
    if (!post(window, msg, event.wParam, event.lParam)) {
        if (!s.postFailed.exchange(true))
            platform::log::Warning("input hook: window " + std::to_string(window) + " takes no events (gone?)");
    } else {
        s.postFailed.store(false);
    }
}

// Under the state's lock.
void Start(State& s) {
    if (s.capture) return;
    if (!s.post.load())
        platform::log::Warning("input hook: the program gave no way to post events; capturing none");
    else
        s.capture = std::make_unique<Capture>(OpenSources(OptionsFromEnvironment()), Deliver);
    if (s.capture && (s.keysOn || s.buttonsOn)) s.capture->Enable(s.keysOn, s.buttonsOn);
}

void Switch(State& s) {
    if (s.capture) s.capture->Enable(s.keysOn && s.keysInstalled, s.buttonsOn && s.buttonsInstalled);
}

void StopWhenUnused(State& s) {
    if (s.keysInstalled || s.buttonsInstalled) return Switch(s);
    s.capture.reset();
}

}  // namespace

#define KELVRA_EXPORT extern "C" __attribute__((visibility("default")))

KELVRA_EXPORT void installhook(std::uint32_t window) {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    s.keyWindow = window;
    s.keysInstalled = true;
    Start(s);
}

KELVRA_EXPORT void installmousehook(std::uint32_t window) {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    s.buttonWindow = window;
    s.buttonsInstalled = true;
    Start(s);
}

// The editor hands its window once more after installing; the posts already
// go to the installed window, so nothing more is needed.
KELVRA_EXPORT void hookDlg(std::uint32_t) {}

KELVRA_EXPORT void enablehook(std::int32_t on) {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    s.keysOn = on != 0;
    Switch(s);
}

KELVRA_EXPORT void enablemousehook(std::int32_t on) {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    s.buttonsOn = on != 0;
    Switch(s);
}

KELVRA_EXPORT void removehook() {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    s.keysInstalled = false;
    s.keysOn = false;
    s.keyWindow = 0;
    StopWhenUnused(s);
}

KELVRA_EXPORT void removemousehook() {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    s.buttonsInstalled = false;
    s.buttonsOn = false;
    s.buttonWindow = 0;
    StopWhenUnused(s);
}

KELVRA_EXPORT void sethookpost(exports::PostFunction post) { TheState().post = post; }

KELVRA_EXPORT std::int32_t hooksources() {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    if (!s.post.load()) return 0;
    if (s.capture) return static_cast<std::int32_t>(s.capture->SourcesInUse());
    SourceOptions options = OptionsFromEnvironment();
    options.log = false;
    return static_cast<std::int32_t>(OpenSources(options).Bits());
}

// The exports match the types the editor calls them through.
static_assert(std::is_same_v<decltype(&installhook), exports::WindowFunction>);
static_assert(std::is_same_v<decltype(&installmousehook), exports::WindowFunction>);
static_assert(std::is_same_v<decltype(&hookDlg), exports::WindowFunction>);
static_assert(std::is_same_v<decltype(&enablehook), exports::SwitchFunction>);
static_assert(std::is_same_v<decltype(&enablemousehook), exports::SwitchFunction>);
static_assert(std::is_same_v<decltype(&removehook), exports::PlainFunction>);
static_assert(std::is_same_v<decltype(&removemousehook), exports::PlainFunction>);
static_assert(std::is_same_v<decltype(&sethookpost), exports::SetPostFunction>);
static_assert(std::is_same_v<decltype(&hooksources), exports::SourcesFunction>);
