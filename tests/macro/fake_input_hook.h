#pragma once
// An input hook for editor tests: records what the editor asked of it and
// posts events to the attached window exactly as the hook library does,
// only while enabled, through the same message queue as every message.
#include <string>
#include <vector>

#include "macro/input_hook.h"
#include "platform/messaging/messaging.h"

namespace macrotest {

class FakeInputHook : public macro::InputHook {
public:
    std::vector<std::string> calls;
    macro::HookWindow window = 0;
    bool enabled = false;
    bool available = true;
    std::uint32_t sources = macro::kHookInputDevices;

    bool Available() const override { return available; }
    std::uint32_t Sources() const override { return available ? sources : macro::kNoHookSource; }
    void Attach(macro::HookWindow w) override {
        calls.push_back("attach " + std::to_string(w));
        window = w;
    }
    void Enable(bool on) override {
        calls.push_back(on ? "enable" : "disable");
        enabled = on;
    }
    void Detach() override {
        calls.push_back("detach");
        window = 0;
        enabled = false;
    }

    // A key transition (virtual key, release, extended) as the hook posts it.
    bool Key(unsigned virtualKey, bool release, bool extended = false) {
        return Post(virtualKey, (release ? 0x80 : 0) | (extended ? 0x01 : 0));
    }
    // A mouse transition: 0x201 ... 0x20C, with 1 or 2 for the extra buttons.
    bool Mouse(unsigned message, platform::LPARAM extra = 0) { return Post(message, extra); }

private:
    bool Post(platform::WPARAM wParam, platform::LPARAM lParam) {
        if (!enabled || window == 0) return false;
        return platform::PostMessage(window, macro::kHookEventMessage, wParam, lParam);
    }
};

}  // namespace macrotest
