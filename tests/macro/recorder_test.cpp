// What the recorder keeps of the reported transitions, the delays it puts
// between them and where a recording must stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macro/key_names.h"
#include "macro/recorder.h"

using namespace macro;

namespace {

constexpr std::uint32_t kA = 0x41, kB = 0x42, kRightWindows = 0x5C;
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
        {"a second key pressed while the first is held is not recorded at all",
         {{kA, 0}, {kB, 0}, {kB, kUp}, {kA, kUp}},
         {"A+", "d30", "A-"}},
        {"keys one after another",
         {{kA, 0}, {kA, kUp}, {kB, 0}, {kB, kUp}},
         {"A+", "d10", "A-", "d10", "B+", "d10", "B-"}},
        {"a key without a name adds nothing, not even a delay",
         {{kA, 0}, {kA, kUp}, {kRightWindows, 0}, {kRightWindows, kUp}},
         {"A+", "d10", "A-"}},
        {"a button pressed while another is held, and a release of another button",
         {{kLeftDown, 0}, {kRightDown, 0}, {kRightUp, 0}, {kLeftUp, 0}},
         {"Left Button+", "d30", "Left Button-"}},
        {"a key is not taken while a button is held",
         {{kMiddleDown, 0}, {kA, 0}, {kA, kUp}, {kMiddleUp, 0}},
         {"Middle Button+", "d30", "Middle Button-"}},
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
        while (!r.Full() && strokes < 100) {
            const std::uint32_t key = strokes % 2 ? kB : kA;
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

TEST(MacroRecorder, ClearingKeepsWhatIsStillHeld) {
    MacroRecorder r;
    std::uint32_t now = 100;
    Feed(r, {{kA, 0}}, now);
    r.Clear();
    EXPECT_EQ(r.length, 0);
    EXPECT_EQ(r.body, MacroBody{});
    // The key held over the start repeats its press: not taken again.
    EXPECT_FALSE(r.Accepts(kA, 0));
    // Nor another key while it is held.
    EXPECT_FALSE(r.Accepts(kB, 0));
    EXPECT_TRUE(r.Accepts(kA, kUp));
}

}  // namespace
