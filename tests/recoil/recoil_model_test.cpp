// Recoil shots in a body: encoding, decoding, counting and the presets.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "recoil/shots.h"

namespace {

using recoil::Shot;

// Each shot takes five events: fire down, a one-unit delay, fire up, the shot's delay capped at
// 999, then a pull. The pull packs horizontal plus 50 in the high byte and the negated vertical in
// the low byte, so {100, -50, 50} gives 100 and 50, which is 0x6432.
TEST(RecoilShots, EncodingPutsEachShotInItsFiveEvents) {
    struct Case {
        const char* name;
        int profileNumber;
        Shot shot;
        std::uint8_t fire;
        std::uint16_t pull;
    };
    // Values are clamped before packing: vertical 20 becomes 0 and horizontal -90 becomes -50, so
    // both bytes are 0. Profile 3 fires with code 5, where the other profiles here use 1.
    const Case cases[] = {
        {"full down and right", 12, {100, -50, 50}, 1, 0x6432},
        {"straight", 8, {30, 0, 0}, 1, 0x3200},
        {"left", 40, {0, -7, -50}, 1, 0x0007},
        {"preset fires with its own code", 3, {40, -28, 0}, 5, 0x321C},
        {"out of range values are clamped", 9, {5000, 20, -90}, 1, 0x0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The default shot in front puts the tested shot at events 5 to 9, so the test checks a
        // shot that is not the first and the empty event after the last shot; two shots make ten
        // events.
        const std::vector<Shot> shots = {Shot{}, c.shot};
        const MacroBody body = recoil::EncodeShots(c.profileNumber, shots);
        EXPECT_EQ(body.events[5], (MacroEvent{c.fire, 0, 1}));
        EXPECT_EQ(body.events[6], (MacroEvent{kMacroCodeDelay, 0, 1}));
        EXPECT_EQ(body.events[7], (MacroEvent{c.fire, 0, 0}));
        EXPECT_EQ(body.events[8].code, kMacroCodeDelay);
        EXPECT_EQ(body.events[8].value, std::min(c.shot.delay, 999));
        EXPECT_EQ(body.events[9], (MacroEvent{kMacroCodePull, 0, c.pull}));
        EXPECT_EQ(body.events[10], MacroEvent{});  // nothing after the last shot
        EXPECT_EQ(MacroEventCount(body), 10);
    }
}

// Eight shots fill a body with 40 events, and every value here is in range, so decoding gives back
// the exact list.
TEST(RecoilShots, DecodingReturnsWhatWasEncoded) {
    const std::vector<Shot> shots = {{100, 0, 0}, {999, -50, 50}, {0, -1, -50}, {55, -25, 3},
                                     {1, -2, -3}, {7, -8, 9},     {10, -11, 12}, {13, -14, -15}};
    const MacroBody body = recoil::EncodeShots(20, shots);
    EXPECT_EQ(recoil::DecodeShots(body, 8), shots);
    EXPECT_EQ(MacroEventCount(body), 40);
    // Never more than the eight shots a body holds.
    EXPECT_EQ(recoil::DecodeShots(body, 9).size(), 8u);
    // A negative count asks for nothing.
    EXPECT_TRUE(recoil::DecodeShots(body, -3).empty());
}

// A stored count of -1 means the shots are counted in the body. Any other stored count, even 0 or
// more than the body holds, is returned as it is.
TEST(RecoilShots, StoredCountOrPullStepsInTheBody) {
    const MacroBody three = recoil::EncodeShots(10, std::vector<Shot>(3));
    struct Case {
        int stored, expected;
    };
    for (const Case c : {Case{-1, 3}, Case{2, 2}, Case{5, 5}, Case{0, 0}}) EXPECT_EQ(recoil::ShotCountOf(c.stored, three), c.expected);
    EXPECT_EQ(recoil::ShotCountOf(-1, MacroBody{}), 0);
    // What the editor lays out of a count it cannot show.
    for (const Case c : {Case{0, 1}, Case{-1, 1}, Case{9, 8}, Case{40, 8}, Case{3, 3}}) EXPECT_EQ(recoil::EditableShotCount(c.stored), c.expected);
}

// Index 8 gives an empty body.
TEST(RecoilShots, PresetsDecodeToTheirOneShot) {
    // "SCAR-L" is the seventh preset.
    const std::vector<Shot> scar = recoil::DecodeShots(recoil::PresetBody(6), recoil::ShotCountOf(-1, recoil::PresetBody(6)));
    ASSERT_EQ(scar.size(), 1u);
    EXPECT_EQ(scar[0], (Shot{40, -22, 0}));
    // Event 4 is the pull of the first shot.
    EXPECT_EQ(recoil::PresetBody(0).events[4].value, 0x321B);  // "VECTOR"
    EXPECT_EQ(recoil::PresetBody(6).events[0].code, 8);
    EXPECT_EQ(recoil::PresetBody(8), MacroBody{});
}

// nullopt means the text stays. An empty text or a lone minus stays so that typing can go on. A
// minus inside the number is dropped ("4-2" becomes 42) before clamping, so vertical "0-3" gives
// 0. Delay keeps leading zeros, and numbers too long for an int clamp to the bound.
TEST(RecoilEditing, KeyUpCorrectionTidiesAndKeepsValuesInRange) {
    struct Case {
        recoil::ShotValue value;
        const char* text;
        const char* corrected;  // nullptr: the text stays
    };
    using V = recoil::ShotValue;
    const Case cases[] = {
        {V::Vertical, "5", "0"},        {V::Vertical, "-51", "-50"},   {V::Vertical, "-50", nullptr},
        {V::Vertical, "-0", nullptr},   {V::Vertical, "-00", "-0"},    {V::Vertical, "-007", "-7"},
        {V::Vertical, "", nullptr},     {V::Vertical, "-", nullptr},   {V::Vertical, "0-3", "0"},
        {V::Horizontal, "-70", "-50"},  {V::Horizontal, "70", "50"},   {V::Horizontal, "007", "7"},
        {V::Horizontal, "000", "0"},    {V::Horizontal, "4-2", "42"},  {V::Horizontal, "--5", "-5"},
        {V::Horizontal, "99999999999", "50"}, {V::Horizontal, "-99999999999", "-50"},
        {V::Delay, "1000", "999"},      {V::Delay, "999", nullptr},    {V::Delay, "0050", nullptr},
        {V::Delay, "99999999999", "999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<std::string> got = recoil::CorrectedText(c.value, c.text);
        if (c.corrected) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, c.corrected);
        } else {
            // gtest builds the message only when the expectation fails, which is when got holds a
            // value, so the dereference happens only then.
            EXPECT_FALSE(got.has_value()) << *got;
        }
    }
}

// The text is read leniently and the result lands in the value's range: " -7x" reads as -7 and
// steps to -6, an empty text counts as 0, and INT_MAX plus one still gives 999.
TEST(RecoilEditing, StepsStayInRange) {
    using V = recoil::ShotValue;
    EXPECT_EQ(recoil::Stepped(V::Vertical, "0", 1), 0);
    EXPECT_EQ(recoil::Stepped(V::Vertical, "-50", -1), -50);
    EXPECT_EQ(recoil::Stepped(V::Vertical, "12", -1), 0);  // an out of range text lands in range
    EXPECT_EQ(recoil::Stepped(V::Horizontal, "50", 1), 50);
    EXPECT_EQ(recoil::Stepped(V::Horizontal, " -7x", 1), -6);
    EXPECT_EQ(recoil::Stepped(V::Delay, "0", -1), 0);
    EXPECT_EQ(recoil::Stepped(V::Delay, "2147483647", 1), 999);
    EXPECT_EQ(recoil::Stepped(V::Delay, "", 1), 1);
}

// Shots past those in the body start as Shot{}, which is {100, 0, 0}. The count stays between 1
// and 8.
TEST(RecoilEditing, PatternsOpenWithTheColumnsTheBodyHolds) {
    const MacroBody two = recoil::EncodeShots(10, std::vector<Shot>{{5, -6, 7}, {8, -9, -10}});
    // Stored count 4 with two shots in the body: the rest start from the defaults.
    recoil::EditedPattern p = recoil::PatternForEditing(4, two);
    EXPECT_EQ(p.count, 4);
    EXPECT_EQ(p.shots[1], (Shot{8, -9, -10}));
    EXPECT_EQ(p.shots[2], Shot{});
    EXPECT_EQ(p.shots[7], Shot{});
    // Counted from the body.
    p = recoil::PatternForEditing(-1, two);
    EXPECT_EQ(p.count, 2);
    EXPECT_EQ(p.shots[0], (Shot{5, -6, 7}));
    // Nothing to show still shows one default shot; a count above eight shows eight.
    p = recoil::PatternForEditing(-1, MacroBody{});
    EXPECT_EQ(p.count, 1);
    EXPECT_EQ(p.shots[0], (Shot{100, 0, 0}));
    EXPECT_EQ(recoil::PatternForEditing(12, two).count, 8);
}

}  // namespace
