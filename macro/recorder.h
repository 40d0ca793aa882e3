#pragma once
// What the macro editor makes of the key and button transitions its input
// hook reports: which ones it keeps (a held key repeats its press, which is
// not taken again; a release is taken exactly when its press was; keys may
// be held together and over a click, but only one mouse button at a time),
// which entry each becomes, the delays put between them, and where a
// recording must stop because the body is full. Every press taken gets its
// release: the room for the releases of what is held is kept free, and a
// recording that stops while something is held releases it.
//
// The window side adds what only it knows: whether the pointer is over its
// record button, the fixed delay typed by the user, and the list items that
// mirror the body.
#include <cstdint>
#include <optional>
#include <vector>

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

    // Empties the body for a new recording. What is still held stays out of
    // it: its press was not taken, so neither is its release.
    void Clear();

    // Whether a transition passes the filters: a press of what is not held
    // yet (a held key repeating its press is not pressed again; no second
    // mouse button while one is held), or the release of a press that was
    // taken.
    bool Accepts(std::uint32_t message, std::int32_t flags) const;

    // True when the transition (with its delay, when the mode adds delays)
    // and afterwards the releases of everything then held would not fit:
    // the recording must stop. The release of a held press always fits.
    bool Full(std::uint32_t message, std::int32_t flags) const;

    // Appends an accepted transition with the delay before it. `now` is the
    // tick count in milliseconds, `fixedDelay` the user's fixed delay. Returns
    // the index of the first entry added (a delay or the event), or nothing
    // when the transition has no name and is skipped.
    std::optional<int> Append(std::uint32_t message, std::int32_t flags, std::uint32_t now, int fixedDelay);

    // For a recording that stops: appends the release of everything still
    // held, the last pressed first, each with its delay. What is released
    // here is still down on the keyboard; its real release comes later and
    // is not taken. Returns the index of the first entry added, nothing
    // when nothing was held.
    std::optional<int> ReleaseHeld(std::uint32_t now, int fixedDelay);

    // Whether a press was taken and its release not yet.
    bool Holding() const { return !held_.empty(); }

private:
    // A key (by key code) or a mouse button (by button code): the key "~"
    // and the forward button share code 16.
    struct Input {
        bool mouse = false;
        std::uint8_t code = 0;
        friend bool operator==(const Input&, const Input&) = default;
    };
    static Input InputOf(std::uint32_t message, std::int32_t flags);
    // Entries one more event adds, and one release after it.
    int EventCost() const;
    int ReleaseCost() const;
    void AddEntry(MacroEvent event, std::uint32_t now, int fixedDelay);

    std::vector<Input> held_;  // taken presses not yet released, oldest first
    std::uint32_t lastTime_ = 0;
};

}  // namespace macro
