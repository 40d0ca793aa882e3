// What the recorder keeps of the reported transitions, the delays it puts
// between them and where a recording must stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macro/key_names.h"
#include "macro/recorder.h"

using namespace macro;

namespace {

constexpr std::uint32_t kA = 0x41, kB = 0x42, kRightWindows = 0x5C, kLeftShift = 0xA0;
constexpr std::int32_t kUp = kKeyReleased;

struct Transition {
    std::uint32_t message;
    std::int32_t flags;
    std::uint32_t advance = 10;  // milliseconds since the transition before
};

// The entries as "code:value" texts, delays as "d<ms>".
std::vector<std::string> Entries(const MacroRecorder& r) {
    std::vector<std::string> out;
    for (int i = 0; i < r.length; ++i) {
        const MacroEvent& e = r.body.events[static_cast<std::size_t>(i)];
        out.push_back(e.code == kMacroCodeDelay ? "d" + std::to_string(e.value)
                                                : std::string(EventCodeName(e.code)) + (e.value ? "+" : "-"));
    }
    return out;
}

// Feeds transitions as the editor does: filter, then append.
void Feed(MacroRecorder& r, const std::vector<Transition>& transitions, std::uint32_t& now, int fixed = 50) {
    for (const Transition& t : transitions) {
        now += t.advance;
        if (r.Accepts(t.message, t.flags)) r.Append(t.message, t.flags, now, fixed);
    }
}

TEST(MacroRecorder, FiltersAndRecordsTransitions) {
    struct Case {
        const char* name;
        std::vector<Transition> input;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"a held key gives one press and one release",
         {{kA, 0}, {kA, 0}, {kA, 0}, {kA, kUp}},
         {"A+", "d30", "A-"}},
        {"a second key pressed while the first is held: a chord",
         {{kA, 0}, {kB, 0}, {kB, kUp}, {kA, kUp}},
         {"A+", "d10", "B+", "d10", "B-", "d10", "A-"}},
        {"Shift+A with Shift let go first",
         {{kLeftShift, 0}, {kA, 0}, {kLeftShift, kUp}, {kA, kUp}},
         {"L Shift+", "d10", "A+", "d10", "L Shift-", "d10", "A-"}},
        {"a key held over a click keeps its release",
         {{kLeftShift, 0}, {kRightDown, 0, 335}, {kRightUp, 0, 1}, {kLeftShift, kUp}},
         {"L Shift+", "d335", "Right Button+", "d1", "Right Button-", "d10", "L Shift-"}},
        {"a release whose press was not taken is not taken either",
         {{kB, kUp}, {kRightUp, 0}, {kA, 0}, {kA, kUp}},
         {"A+", "d10", "A-"}},
        {"keys one after another",
         {{kA, 0}, {kA, kUp}, {kB, 0}, {kB, kUp}},
         {"A+", "d10", "A-", "d10", "B+", "d10", "B-"}},
        {"a key without a name adds nothing, not even a delay",
         {{kA, 0}, {kA, kUp}, {kRightWindows, 0}, {kRightWindows, kUp}},
         {"A+", "d10", "A-"}},
        {"a button pressed while another is held, and a release of another button",
         {{kLeftDown, 0}, {kRightDown, 0}, {kRightUp, 0}, {kLeftUp, 0}},
         {"Left Button+", "d30", "Left Button-"}},
        {"a key is taken while a button is held",
         {{kMiddleDown, 0}, {kA, 0}, {kA, kUp}, {kMiddleUp, 0}},
         {"Middle Button+", "d10", "A+", "d10", "A-", "d10", "Middle Button-"}},
        {"the extra buttons by their flag",
         {{kExtraDown, 1}, {kExtraUp, 1}, {kExtraDown, 2}, {kExtraUp, 2}},
         {"Backward+", "d10", "Backward-", "d10", "Forward+", "d10", "Forward-"}},
        {"a long pause is cut to the longest delay",
         {{kA, 0}, {kA, kUp, 20000}},
         {"A+", "d12750", "A-"}},
        {"events in the same millisecond still get a delay",
         {{kA, 0}, {kA, kUp, 0}},
         {"A+", "d1", "A-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MacroRecorder r;
        std::uint32_t now = 5000;
        Feed(r, c.input, now);
        EXPECT_EQ(Entries(r), c.expected);
        EXPECT_EQ(r.length, MacroEventCount(r.body));
    }
}

TEST(MacroRecorder, DelayModes) {
    struct Case {
        DelayMode mode;
        int fixed;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {DelayMode::Recorded, 50, {"A+", "d25", "A-"}},
        {DelayMode::Fixed, 50, {"A+", "d50", "A-"}},
        {DelayMode::Fixed, 0, {"A+", "d1", "A-"}},
        {DelayMode::Fixed, 99999, {"A+", "d12750", "A-"}},
        {DelayMode::None, 50, {"A+", "A-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        MacroRecorder r;
        r.delayMode = c.mode;
        std::uint32_t now = 100;
        Feed(r, {{kA, 0}, {kA, kUp, 25}}, now, c.fixed);
        EXPECT_EQ(Entries(r), c.expected);
    }
}

// Full strokes of alternating keys until the recorder says the body is full.
TEST(MacroRecorder, FullBeforeTheStrokeThatWouldNotFit) {
    struct Case {
        DelayMode mode;
        int stopsAt;
    };
    for (const Case c : {Case{DelayMode::Recorded, 91}, Case{DelayMode::Fixed, 91}, Case{DelayMode::None, 92}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        MacroRecorder r;
        r.delayMode = c.mode;
        std::uint32_t now = 100;
        int strokes = 0;
        while (strokes < 100) {
            const std::uint32_t key = strokes % 2 ? kB : kA;
            if (r.Full(key, 0)) break;
            Feed(r, {{key, 0}, {key, kUp}}, now);
            ++strokes;
        }
        EXPECT_EQ(r.length, c.stopsAt);
        EXPECT_EQ(MacroEventCount(r.body), c.stopsAt);
        // Appending anyway never writes past the body.
        EXPECT_FALSE(r.Append(kA, 0, now + 10, 50).has_value());
        EXPECT_EQ(r.length, c.stopsAt);
    }
}

// A press is taken only while the releases of everything then held still
// fit; releases always fit, and a recording that stops releases what is
// held.
TEST(MacroRecorder, EveryPressTakenGetsItsRelease) {
    struct Case {
        DelayMode mode;
        int start;  // entries of single strokes of A before the chord
        std::vector<std::string> tail;
    };
    const std::vector<Case> cases = {
        {DelayMode::Recorded, 83, {"A-", "d10", "L Shift+", "d10", "L Ctrl+", "d10", "L Ctrl-", "d1", "L Shift-"}},
        {DelayMode::None, 88, {"A-", "L Shift+", "L Ctrl+", "L Ctrl-", "L Shift-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        MacroRecorder r;
        r.delayMode = c.mode;
        std::uint32_t now = 100;
        while (r.length < c.start) Feed(r, {{kA, 0}, {kA, kUp}}, now);
        ASSERT_EQ(r.length, c.start);
        // Shift and Ctrl fit with their releases; a third key would not,
        // while the release of either always does.
        for (const std::uint32_t key : {kLeftShift, 0xA2u}) {
            ASSERT_FALSE(r.Full(key, 0));
            ASSERT_TRUE(r.Accepts(key, 0));
            ASSERT_TRUE(r.Append(key, 0, now += 10, 50).has_value());
        }
        EXPECT_TRUE(r.Full(kB, 0));
        EXPECT_FALSE(r.Full(0xA2, kUp));
        EXPECT_FALSE(r.Full(kLeftShift, kUp));
        EXPECT_TRUE(r.Holding());
        // The recording stops with both held: Ctrl, then Shift are released.
        const int before = r.length;
        const auto first = r.ReleaseHeld(now + 10, 50);
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(*first, before);
        EXPECT_FALSE(r.Holding());
        const std::vector<std::string> entries = Entries(r);
        ASSERT_GE(entries.size(), c.tail.size());
        EXPECT_EQ(std::vector<std::string>(entries.end() - static_cast<std::ptrdiff_t>(c.tail.size()), entries.end()),
                  c.tail);
        EXPECT_LE(r.length, static_cast<int>(kMacroEventCount));
        EXPECT_EQ(MacroEventCount(r.body), r.length);
        // The keys are still down on the keyboard: their real releases are
        // not taken again, and nothing is left to release.
        EXPECT_FALSE(r.Accepts(0xA2, kUp));
        EXPECT_FALSE(r.Accepts(kLeftShift, kUp));
        EXPECT_FALSE(r.ReleaseHeld(now + 20, 50).has_value());
    }
}

TEST(MacroRecorder, ClearingKeepsWhatIsStillHeldOutOfTheRecording) {
    MacroRecorder r;
    std::uint32_t now = 100;
    Feed(r, {{kA, 0}}, now);
    EXPECT_TRUE(r.Holding());
    r.Clear();
    EXPECT_EQ(r.length, 0);
    EXPECT_EQ(r.body, MacroBody{});
    EXPECT_FALSE(r.Holding());
    // The key held over the start: its press is not in this recording, so
    // neither is its release; other keys are taken meanwhile.
    EXPECT_FALSE(r.Accepts(kA, kUp));
    EXPECT_TRUE(r.Accepts(kB, 0));
    EXPECT_FALSE(r.ReleaseHeld(now, 50).has_value());
}

}  // namespace
