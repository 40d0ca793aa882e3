#pragma once
// Global key and mouse-button capture for the macro editor. While enabled, a
// hook posts one message to the editor's window for every key and mouse
// button transition on the desktop, in order, through the window's message
// queue:
//   wParam: a mouse message number (0x201/0x202 left down/up, 0x204/0x205
//           right, 0x207/0x208 middle, 0x20B/0x20C extra button) or a
//           virtual-key code with left and right modifiers told apart;
//   lParam: for a key, the keyboard flags (0x80 on release, 0x01 for an
//           extended key); for an extra button, 1 for back, 2 for forward.
// The editor only attaches, switches the capture on and off and detaches;
// it never waits for the hook. Without a hook it simply gets no events.
// A hook that has no source of events (no X display and no readable input
// device) says so through Available(), and every hook names its sources, so
// that the editor can fall back on the key and button events of its own
// window when the hook would not see them (an X display does not see what is
// typed into a Wayland window).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/messaging/message_ids.h"

namespace macro {

// The messages a hook posts; the editor handles both alike.
inline constexpr std::uint32_t kHookEventMessage = msg::WM_USER + 10;      // 1034
inline constexpr std::uint32_t kHookEventMessage2 = msg::WM_USER + 4097;   // 5121

// The window a hook posts to: a window id of the messaging layer.
using HookWindow = std::uint32_t;

// Where a hook's events come from.
enum HookSources : std::uint32_t {
    kNoHookSource = 0,
    kHookXDisplay = 1,      // an X display's input (under Wayland: XWayland's)
    kHookInputDevices = 2,  // the kernel's input devices: everything typed anywhere
    kHookUnknownSource = 0x80000000u,  // a hook that does not say
};

class InputHook {
public:
    virtual ~InputHook() = default;
    // True when a hook is there to capture anything: the library and its
    // exports are there and it has a source of events to deliver.
    virtual bool Available() const = 0;
    // The sources it captures from (HookSources bits); kNoHookSource when
    // it is not available.
    virtual std::uint32_t Sources() const = 0;
    // Gives the hook the window to post to (again after the editor changed
    // focus to an in-place editor and back).
    virtual void Attach(HookWindow window) = 0;
    // Switches the capture on or off; off when attached.
    virtual void Enable(bool on) = 0;
    // Stops all capture; the hook posts nothing afterwards.
    virtual void Detach() = 0;
};

// The exports of the hook library, loaded by name. All take 32-bit
// arguments and use the C calling convention.
namespace hook_exports {
using WindowFunction = void (*)(std::uint32_t window);  // installhook, installmousehook, hookDlg
using SwitchFunction = void (*)(std::int32_t on);       // enablehook, enablemousehook
using PlainFunction = void (*)();                       // removehook, removemousehook
inline constexpr const char* kInstallKeys = "installhook";
inline constexpr const char* kInstallMouse = "installmousehook";
inline constexpr const char* kHookDialog = "hookDlg";
inline constexpr const char* kEnableKeys = "enablehook";
inline constexpr const char* kEnableMouse = "enablemousehook";
inline constexpr const char* kRemoveKeys = "removehook";
inline constexpr const char* kRemoveMouse = "removemousehook";

// How the library posts: the host's own messaging, handed over before the
// first install, so that the library never holds a messaging layer of its
// own. platform::PostMessage (the window-id form) has this type and is safe
// to call from the library's capture thread.
using PostFunction = bool (*)(std::uint32_t window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
using SetPostFunction = void (*)(PostFunction post);
// The sources the library captures from (1 the X display, 2 the input
// devices), 0 when it has none or was given no post function. Asked before
// the first install it looks without keeping anything open.
using SourcesFunction = std::int32_t (*)();
// Both optional: a library without them is taken to post on its own and to
// always have a source.
inline constexpr const char* kSetPost = "sethookpost";
inline constexpr const char* kSources = "hooksources";
}  // namespace hook_exports

// The hook library's file in the program folder.
inline constexpr const char* kHookLibraryName = "libKelvra.so";

// The hook of the library at `path`, loaded now, posting through `post`
// (the editor passes &platform::PostMessage). A missing library or export
// leaves the missing parts out (the log says which and why); the editor
// then receives fewer events or none.
std::unique_ptr<InputHook> LoadLibraryHook(const std::string& path, hook_exports::PostFunction post = nullptr);

}  // namespace macro
