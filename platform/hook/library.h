#pragma once
// What the hook library and the program that loads it agree on: the names
// and types of the library's C exports, the messages it posts and the
// sources it can capture from. Both sides include this header, so neither
// keeps a copy of the other's names.
#include <cstdint>

#include "platform/messaging/message_ids.h"

namespace platform::hook {

// The messages the library posts: keys as the first, mouse buttons as the
// second; the program handles both alike.
//   wParam: a mouse message number (0x201/0x202 left down/up, 0x204/0x205
//           right, 0x207/0x208 middle, 0x20B/0x20C extra button) or a
//           virtual-key code with left and right modifiers told apart;
//   lParam: for a key, the keyboard flags (0x80 on release, 0x01 for an
//           extended key); for an extra button, 1 for back, 2 for forward.
inline constexpr std::uint32_t kHookEventMessage = msg::WM_USER + 10;      // 1034
inline constexpr std::uint32_t kHookEventMessage2 = msg::WM_USER + 4097;   // 5121

// Where a hook's events come from.
enum HookSources : std::uint32_t {
    kNoHookSource = 0,
    kHookXDisplay = 1,      // an X display's input (under Wayland: XWayland's)
    kHookInputDevices = 2,  // the kernel's input devices: everything typed anywhere
    kHookUnknownSource = 0x80000000u,  // a hook that does not say
};

// The hook library's file in the program folder.
inline constexpr const char* kHookLibraryName = "libKelvra.so";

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

}  // namespace platform::hook
