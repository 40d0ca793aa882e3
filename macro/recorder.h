#pragma once
// What the macro editor makes of the key and button transitions its input
// hook reports: which ones it keeps (a held key repeats its press; only the
// key or button last pressed may be released; nothing else is taken while a
// key or button is held), which entry each becomes, the delays put between
// them, and where a recording must stop because the body is full.
//
// The window side adds what only it knows: whether the pointer is over its
// record button, the fixed delay typed by the user, and the list items that
// mirror the body.
#include <cstdint>
#include <optional>

#include "store/macro_body.h"

namespace macro {

// Mouse messages the hook reports in its first parameter.
inline constexpr std::uint32_t kLeftDown = 0x201;
inline constexpr std::uint32_t kLeftUp = 0x202;
inline constexpr std::uint32_t kRightDown = 0x204;
inline constexpr std::uint32_t kRightUp = 0x205;
inline constexpr std::uint32_t kMiddleDown = 0x207;
inline constexpr std::uint32_t kMiddleUp = 0x208;
inline constexpr std::uint32_t kExtraDown = 0x20B;
inline constexpr std::uint32_t kExtraUp = 0x20C;
// Keyboard flags: the release bit.
inline constexpr std::int32_t kKeyReleased = 0x80;

bool IsButtonDown(std::uint32_t message);
bool IsButtonUp(std::uint32_t message);
inline bool IsMouseMessage(std::uint32_t message) { return IsButtonDown(message) || IsButtonUp(message); }

// How the editor puts delays between recorded events.
enum class DelayMode { Recorded = 0, Fixed = 1, None = 2 };

// Longest delay an entry holds, and the fixed delay offered at first.
inline constexpr int kMaxDelayMs = 12750;
inline constexpr int kDefaultFixedDelayMs = 50;

// One reported transition as the body stores it: the key code (1, 2, 4, 8,
// 16 for the buttons) and whether it is a press. The code is 0 for a key
// the device has no code for.
struct DecodedEvent {
    std::uint8_t code = 0;
    bool press = false;
};
DecodedEvent DecodeHookEvent(std::uint32_t message, std::int32_t flags);

class MacroRecorder {
public:
    MacroBody body;
    int length = 0;
    DelayMode delayMode = DelayMode::Recorded;

    // Empties the body for a new recording. What was last accepted is kept:
    // a key still held from before must not be taken as a new press.
    void Clear();

    // Whether a transition passes the filters: not a repeat of the last
    // accepted one, and fitting what is still held.
    bool Accepts(std::uint32_t message, std::int32_t flags) const;

    // True when one more event (with its delay, when the mode adds delays)
    // would not fit: the recording must stop.
    bool Full() const;

    // Appends an accepted transition with the delay before it. `now` is the
    // tick count in milliseconds, `fixedDelay` the user's fixed delay. Returns
    // the index of the first entry added (a delay or the event), or nothing
    // when the transition has no name and is skipped.
    std::optional<int> Append(std::uint32_t message, std::int32_t flags, std::uint32_t now, int fixedDelay);

    // What was last accepted (message -1 at the start) and when.
    std::int64_t LastMessage() const { return lastMessage_; }
    std::int64_t LastFlags() const { return lastFlags_; }

private:
    std::int64_t lastMessage_ = -1;
    std::int64_t lastFlags_ = -1;
    std::uint32_t lastTime_ = 0;
};

}  // namespace macro
