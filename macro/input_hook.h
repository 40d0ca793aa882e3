#pragma once
// Global key and mouse-button capture for the macro editor. While enabled, a
// hook posts one message to the editor's window for every key and mouse
// button transition on the desktop, in order, through the window's message
// queue (the messages and their parameters: platform/hook/library.h).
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

#include "platform/hook/library.h"

namespace macro {

using platform::hook::HookSources;
using platform::hook::kHookEventMessage;
using platform::hook::kHookEventMessage2;
using platform::hook::kHookInputDevices;
using platform::hook::kHookLibraryName;
using platform::hook::kHookUnknownSource;
using platform::hook::kHookXDisplay;
using platform::hook::kNoHookSource;
namespace hook_exports = platform::hook::hook_exports;

// The window a hook posts to: a window id of the messaging layer.
using HookWindow = std::uint32_t;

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

// The hook of the library at `path`, loaded now, posting through `post`
// (the editor passes &platform::PostMessage). A missing library or export
// leaves the missing parts out (the log says which and why); the editor
// then receives fewer events or none.
std::unique_ptr<InputHook> LoadLibraryHook(const std::string& path, hook_exports::PostFunction post = nullptr);

}  // namespace macro
