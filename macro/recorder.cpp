#include "macro/recorder.h"

#include <algorithm>

#include "macro/key_names.h"

namespace macro {

bool IsButtonDown(std::uint32_t m) { return m == kLeftDown || m == kRightDown || m == kMiddleDown || m == kExtraDown; }
bool IsButtonUp(std::uint32_t m) { return m == kLeftUp || m == kRightUp || m == kMiddleUp || m == kExtraUp; }

DecodedEvent DecodeHookEvent(std::uint32_t message, std::int32_t flags) {
    switch (message) {
    case kLeftDown: return {kMacroCodeLeftButton, true};
    case kLeftUp: return {kMacroCodeLeftButton, false};
    case kRightDown: return {kMacroCodeRightButton, true};
    case kRightUp: return {kMacroCodeRightButton, false};
    case kMiddleDown: return {kMacroCodeMiddleButton, true};
    case kMiddleUp: return {kMacroCodeMiddleButton, false};
    case kExtraDown:
    case kExtraUp: {
        const std::uint8_t code = flags == 1 ? kMacroCodeBackButton : kMacroCodeForwardButton;
        return {code, message == kExtraDown};
    }
    default: return {KeyCodeFromVirtualKey(message), (flags & kKeyReleased) == 0};
    }
}

void MacroRecorder::Clear() {
    body = MacroBody{};
    length = 0;
}

bool MacroRecorder::Accepts(std::uint32_t message, std::int32_t flags) const {
    const std::int64_t w = message, f = flags;
    // A held key repeats its press.
    if (w == lastMessage_ && f == lastFlags_) return false;
    const std::int64_t last = lastMessage_;
    if (IsButtonDown(message)) return !IsButtonDown(static_cast<std::uint32_t>(last));
    // Only the release of the button pressed last.
    if (IsButtonUp(message)) return w == last + 1;
    if (last == -1 || w == last) return true;
    // Another key: not while a key or button is still held, and never its
    // release (its press was not taken).
    if (lastFlags_ == 0 || lastFlags_ == 1) return false;
    return f == 0 || f == 1;
}

bool MacroRecorder::Full() const {
    const int max = static_cast<int>(kMacroEventCount);
    return length >= max || (length >= max - 1 && delayMode != DelayMode::None);
}

std::optional<int> MacroRecorder::Append(std::uint32_t message, std::int32_t flags, std::uint32_t now,
                                         int fixedDelay) {
    const DecodedEvent event = DecodeHookEvent(message, flags);
    if (EventCodeName(event.code).empty()) return std::nullopt;
    const bool withDelay = length >= 1 && delayMode != DelayMode::None;
    // Never past the body's end, whatever the caller checked.
    if (length + (withDelay ? 2 : 1) > static_cast<int>(kMacroEventCount)) return std::nullopt;
    const int first = length;
    if (withDelay) {
        int delay = fixedDelay;
        if (delayMode == DelayMode::Recorded) {
            const std::uint32_t since = lastTime_ == 0 ? now : lastTime_;
            delay = static_cast<int>(std::min<std::uint32_t>(now - since, kMaxDelayMs));
        }
        delay = std::clamp(delay, 1, kMaxDelayMs);
        body.events[static_cast<std::size_t>(length++)] = {kMacroCodeDelay, 0, static_cast<std::uint16_t>(delay)};
    }
    body.events[static_cast<std::size_t>(length++)] = {event.code, 0, static_cast<std::uint16_t>(event.press ? 1 : 0)};
    lastMessage_ = message;
    if (IsMouseMessage(message))
        lastFlags_ = IsButtonUp(message) ? (flags | kKeyReleased) : 1;
    else
        lastFlags_ = flags;
    lastTime_ = now;
    return first;
}

}  // namespace macro
