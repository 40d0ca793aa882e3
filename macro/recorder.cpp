/*
 * Turns the input hook's reports into body entries. DecodeHookEvent maps mouse messages to button
 * codes and any other message, as a virtual key, to a key code. The recorder filters a transition
 * with Accepts, checks for room with Full, stores it with Append, and when a recording stops
 * releases what is still held with ReleaseHeld. held_ pairs each taken release with its press, and
 * length counts the entries used in body.events. Append and ReleaseHeld each check the room
 * themselves before writing.
 */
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
        // Flags 1 marks the back button; any other value is taken as the forward button.
        const std::uint8_t code = flags == 1 ? kMacroCodeBackButton : kMacroCodeForwardButton;
        return {code, message == kExtraDown};
    }
    // Bit 0x80 of the flags marks a key release. A key with no device code decodes to 0, which
    // Append skips as nameless.
    default: return {KeyCodeFromVirtualKey(message), (flags & kKeyReleased) == 0};
    }
}

MacroRecorder::Input MacroRecorder::InputOf(std::uint32_t message, std::int32_t flags) {
    return Input{IsMouseMessage(message), DecodeHookEvent(message, flags).code};
}

void MacroRecorder::Clear() {
    body = MacroBody{};
    length = 0;
    // A key still down across Clear is no longer in held_, so its later release fails Accepts.
    held_.clear();
}

// A release passes only when its press is in held_. A press is refused when already held (a key
// repeat), and a mouse press also while another button is held, but a key press always passes. For
// example, with A held a left click passes; with the left button held a right press does not. The
// mouse flag keeps the "~" key and the forward button apart.
bool MacroRecorder::Accepts(std::uint32_t message, std::int32_t flags) const {
    const Input input = InputOf(message, flags);
    const bool held = std::find(held_.begin(), held_.end(), input) != held_.end();
    if (!DecodeHookEvent(message, flags).press) return held;
    if (held) return false;  // a held key repeats its press
    if (input.mouse)
        return std::none_of(held_.begin(), held_.end(), [](const Input& h) { return h.mouse; });
    return true;
}

// In Fixed mode with length 5 an event costs 2 (delay and event); the very first entry costs 1. A
// release is never first, so it always costs 2 when delays are added.
int MacroRecorder::EventCost() const { return length >= 1 && delayMode != DelayMode::None ? 2 : 1; }
int MacroRecorder::ReleaseCost() const { return delayMode != DelayMode::None ? 2 : 1; }

bool MacroRecorder::Full(std::uint32_t message, std::int32_t flags) const {
    const bool press = DecodeHookEvent(message, flags).press;
    const int heldAfter = static_cast<int>(held_.size()) + (press ? 1 : -1);
    // With length 10, delays on, 2 held and a press, the need is 10 + 2 + 3 × 2 = 18 entries.
    // heldAfter is clamped at 0 for a release with nothing held.
    return length + EventCost() + std::max(heldAfter, 0) * ReleaseCost() > static_cast<int>(kMacroEventCount);
}

// In Recorded mode the delay is the time since the last entry, capped at kMaxDelayMs. lastTime_ of
// 0 counts as no earlier entry, so that case gives 0 elapsed, which becomes 1. Every delay is then
// clamped to 1..12750: a fixed delay of 0 becomes 1 and one of 20000 becomes 12750.
void MacroRecorder::AddEntry(MacroEvent event, std::uint32_t now, int fixedDelay) {
    if (length >= 1 && delayMode != DelayMode::None) {
        int delay = fixedDelay;
        if (delayMode == DelayMode::Recorded) {
            const std::uint32_t since = lastTime_ == 0 ? now : lastTime_;
            delay = static_cast<int>(std::min<std::uint32_t>(now - since, kMaxDelayMs));
        }
        delay = std::clamp(delay, 1, kMaxDelayMs);
        body.events[static_cast<std::size_t>(length++)] = {kMacroCodeDelay, 0, static_cast<std::uint16_t>(delay)};
    }
    body.events[static_cast<std::size_t>(length++)] = event;
    lastTime_ = now;
}

std::optional<int> MacroRecorder::Append(std::uint32_t message, std::int32_t flags, std::uint32_t now,
                                         int fixedDelay) {
    const DecodedEvent event = DecodeHookEvent(message, flags);
    if (EventCodeName(event.code).empty()) return std::nullopt;
    // Never past the body's end, whatever the caller checked.
    if (length + EventCost() > static_cast<int>(kMacroEventCount)) return std::nullopt;
    const int first = length;
    // The third field holds 1 for a press and 0 for a release.
    AddEntry({event.code, 0, static_cast<std::uint16_t>(event.press ? 1 : 0)}, now, fixedDelay);
    const Input input = InputOf(message, flags);
    if (event.press) {
        held_.push_back(input);
    } else if (const auto it = std::find(held_.begin(), held_.end(), input); it != held_.end()) {
        held_.erase(it);
    }
    return first;
}

// Pops the newest press first. A release that no longer fits is dropped but still taken out of
// held_, so held_ always ends empty; the result is empty when nothing was written.
std::optional<int> MacroRecorder::ReleaseHeld(std::uint32_t now, int fixedDelay) {
    std::optional<int> first;
    while (!held_.empty()) {
        const Input input = held_.back();
        held_.pop_back();
        if (length + EventCost() > static_cast<int>(kMacroEventCount)) continue;
        if (!first) first = length;
        AddEntry({input.code, 0, 0}, now, fixedDelay);
    }
    return first;
}

}  // namespace macro
