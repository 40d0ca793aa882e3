// The macro model: the key tables as the device numbers keys, the texts of
// events, and the stroke edits at the ends of a macro.
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "macro/key_names.h"
#include "macro/strokes.h"
#include "store/macro_body.h"

namespace {

using macro::EventCodeName;
using macro::FindStroke;
using macro::KeyCodeFromVirtualKey;
using macro::KeyDisplayName;
using macro::MacroEventText;
using macro::Stroke;

// kA is the code the key table gives the A key, as the virtual-key test checks. kB, kC and kD
// serve only as further distinct key codes in the stroke tests.
constexpr std::uint8_t kA = 0x14, kB = 0x2F, kC = 0x26, kD = 0x24;

// A press and a release differ only in the value, 1 or 0. The event-text test shows that only bit
// 0 of the value decides the kind, so a value of 3 still counts as a press.
MacroEvent Press(std::uint8_t code) { return {code, 0, 1}; }
MacroEvent Release(std::uint8_t code) { return {code, 0, 0}; }
// A delay carries its length in milliseconds in the value field under kMacroCodeDelay. The uint16
// parameter limits it to 65535 ms, the largest delay the event-text test prints.
MacroEvent Wait(std::uint16_t ms) { return {kMacroCodeDelay, 0, ms}; }

// A body as the editor holds it: the entries and how many are in use.
struct Macro {
    // Entries past length are left as the body default-constructs them, which ExpectWellFormed
    // requires to equal MacroEvent{}.
    MacroBody body;
    // This is the count of entries in use. The edit functions take it by reference and update it,
    // so after each edit it is compared with what MacroEventCount finds in the body.
    int length = 0;

    // Entries are filled from index 0 in list order, and length counts them, so Macro{} is an
    // empty body with length 0.
    explicit Macro(std::initializer_list<MacroEvent> events) {
        for (const MacroEvent& e : events) body.events[static_cast<std::size_t>(length++)] = e;
    }
    // Checks the body is still well-formed: the length is what loading it
    // again would give and nothing stays behind the end.
    void ExpectWellFormed() const {
        EXPECT_EQ(length, MacroEventCount(body));
        // Every entry from length to the end of the body is checked, not just the first one. A
        // stray event anywhere behind the end would otherwise go unnoticed, as the leftovers test
        // relies on.
        for (std::size_t i = static_cast<std::size_t>(length); i < kMacroEventCount; ++i)
            EXPECT_EQ(body.events[i], MacroEvent{}) << "entry " << i;
    }
};

// Keys A, B, C recorded with delays: A at 0..3, B at 4..7, C at 8..10 (the
// last stroke has no trailing delay).
Macro ThreeWithDelays() {
    // There are 11 entries. Strokes with a trailing delay take four entries and the last takes
    // three, which is why deleting it removes 3 and moving it adds a delay.
    return Macro{Press(kA), Wait(11), Release(kA), Wait(12), Press(kB), Wait(21), Release(kB), Wait(22),
                 Press(kC), Wait(31), Release(kC)};
}
// The same keys recorded without delays: A at 0..1, B at 2..3, C at 4..5.
Macro ThreeWithoutDelays() {
    // There are 6 entries, and FindStroke reports these strokes with the delay flag false, so
    // Release() is start + 1.
    return Macro{Press(kA), Release(kA), Press(kB), Release(kB), Press(kC), Release(kC)};
}

// Left Shift held over a right click, then B: the Shift stroke encloses the
// click (Shift at 0 and 6, the click at 2..5, B at 8..10).
constexpr std::uint8_t kShift = 0x83, kRight = 2;
// The indices are: 0 Shift press, 1 delay, 2 click press, 3 delay, 4 click release, 5 delay, 6
// Shift release, 7 delay, 8 B press, 9 delay, 10 B release. The Shift stroke is therefore reported
// as {0, true, 6}, with its release given explicitly.
Macro ShiftOverAClick() {
    return Macro{Press(kShift), Wait(335), Press(kRight), Wait(1), Release(kRight), Wait(20), Release(kShift), Wait(30),
                 Press(kB), Wait(40), Release(kB)};
}

// ---------------------------------------------------------------- key tables

TEST(KeyTables, PairTableHasTheDevicesOrderAndSize) {
    const auto pairs = macro::KeyPairTable();
    ASSERT_EQ(pairs.size(), 134u);
    std::vector<int> codes;
    // From 0x10 through 0x8E is 127 codes. The seven codes below bring the table to 134, with 0xA0
    // placed before 0x9D as the table stores them.
    for (int c = 0x10; c <= 0x8E; ++c) codes.push_back(c);
    for (int c : {0x9A, 0x9B, 0x9C, 0xA0, 0x9D, 0x9E, 0x9F}) codes.push_back(c);
    std::set<int> keys;
    int withKey = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(pairs[i].code, codes[i]) << "pair " << i;
        // Pairs with virtual key 0 are codes no virtual key maps to. Only the other 105 must be
        // unique, so no virtual key can map to two codes.
        if (pairs[i].virtualKey == 0) continue;
        ++withKey;
        EXPECT_TRUE(keys.insert(pairs[i].virtualKey).second) << "virtual key twice: " << int(pairs[i].virtualKey);
    }
    EXPECT_EQ(withKey, 105);
}

TEST(KeyTables, VirtualKeysBecomeTheDevicesKeyCodes) {
    struct Case {
        std::uint32_t virtualKey;
        std::uint8_t code;
        const char* name;
    };
    const Case cases[] = {
        // letters and digits, both ends
        {'A', 0x14, "A"}, {'Z', 0x16, "Z"}, {'Q', 0x12, "Q"}, {'P', 0x4A, "P"},
        {'0', 0x49, "0"}, {'1', 0x11, "1"}, {'5', 0x28, "5"}, {'9', 0x41, "9"},
        // function keys (F5 and F6 sit apart from their neighbours)
        {0x70, 0x18, "F1"}, {0x74, 0x55, "F5"}, {0x75, 0x3D, "F6"}, {0x7A, 0x61, "F11"}, {0x7B, 0x59, "F12"},
        // left and right modifiers are separate keys; the Windows keys too
        {0xA0, 0x83, "L Shift"}, {0xA1, 0x86, "R Shift"}, {0xA2, 0x88, "L Ctrl"}, {0xA3, 0x8E, "R Ctrl"},
        {0xA4, 0x7D, "L Alt"}, {0xA5, 0x7F, "R Alt"}, {0x5B, 0x9C, "Win"}, {0x5D, 0x9A, "App"},
        // extended keys: the same virtual key whatever the extended flag
        {0x2D, 0x58, "Insert"}, {0x2E, 0x60, "Delete"}, {0x24, 0x70, "Home"}, {0x23, 0x71, "End"},
        {0x21, 0x68, "Pageup"}, {0x22, 0x69, "Pagedown"}, {0x25, 0x77, "Left"}, {0x26, 0x75, "Up"},
        {0x27, 0x5F, "Right"}, {0x28, 0x67, "Down"}, {0x6F, 0x5E, "(/)"}, {0x90, 0x66, "Num Lock"},
        {0x0D, 0x56, "Enter"}, {0x2C, 0x7A, "PrtScr"}, {0x13, 0x76, "Pause/Break"},
        // keypad
        {0x60, 0x5D, "(0)"}, {0x69, 0x6A, "(9)"}, {0x6A, 0x6E, "(*)"}, {0x6B, 0x72, "(+)"},
        {0x6C, 0x74, "(Enter)"}, {0x6D, 0x6F, "(-)"}, {0x6E, 0x6D, "(.)"},
        // punctuation
        {0xBA, 0x4C, ";"}, {0xBB, 0x38, "="}, {0xBC, 0x3E, ","}, {0xBD, 0x48, "-"}, {0xBE, 0x46, "."},
        {0xBF, 0x4F, "/"}, {0xDB, 0x4B, "["}, {0xDC, 0x54, "\\"}, {0xDD, 0x3B, "]"}, {0xDE, 0x4D, "'"},
        // the rest of the control keys
        {0x08, 0x53, "Backspace"}, {0x09, 0x13, "TAB"}, {0x14, 0x1B, "Caps Lock"}, {0x1B, 0x15, "ESC"},
        {0x20, 0x57, "Space Bar"}, {0x91, 0x79, "Scroll Lock"}, {0xFB, 0x9F, "DPad NW"},
        // the right Windows key has a code but no name, so it is not recorded
        {0x5C, 0xA0, ""},
        // keys the table lacks: generic modifiers, unknown keys, beyond a byte
        {0x10, 0, ""}, {0x11, 0, ""}, {0x12, 0, ""}, {0x07, 0, ""}, {0xFF, 0, ""}, {0x141, 0, ""},
    };
    for (const Case& c : cases) {
        // The trace prints the virtual key in hex, so a failing case names its key rather than its
        // position in the array.
        SCOPED_TRACE(testing::Message() << "virtual key 0x" << std::hex << c.virtualKey);
        const std::uint8_t code = KeyCodeFromVirtualKey(c.virtualKey);
        EXPECT_EQ(code, c.code);
        // EventCodeName returns an empty string both for code 0, which unknown keys map to, and
        // for 0xA0, which has a code but no name.
        EXPECT_EQ(EventCodeName(code), c.name);
    }
}

TEST(KeyTables, DisplayNamesAtTheEndsOfEveryRange) {
    struct Case {
        std::uint32_t code;
        const char* name;
    };
    const Case cases[] = {
        {0x00, ""}, {0x0F, ""}, {0x10, "~"}, {0x17, "(MuHenkan)"}, {0x1C, "S"}, {0x1D, ""}, {0x1E, "X"},
        {0x1F, ""}, {0x20, "F2"}, {0x27, "Hanguel(Korean)"}, {0x3F, "`(Dos/v)"}, {0x45, "Henkan(Dos/v)"},
        {0x47, "Katakana(Dos/v)"}, {0x4E, "$/}(102W)"}, {0x52, "V-(Dos/v)"}, {0x54, "\\"}, {0x65, "NA"},
        {0x7C, "NA"}, {0x7D, "L Alt"}, {0x7E, ""}, {0x7F, "R Alt"}, {0x80, ""}, {0x82, ""}, {0x83, "L Shift"},
        {0x84, ""}, {0x85, ""}, {0x86, "R Shift"}, {0x87, "Profile"}, {0x88, "L Ctrl"}, {0x89, ""},
        {0x8D, ""}, {0x8E, "R Ctrl"}, {0x8F, "Mute"}, {0x90, ""}, {0x99, ""}, {0x9A, "App"},
        {0x9B, "DPad NE"}, {0x9C, "Win"}, {0x9D, "DPad SE"}, {0x9E, "DPad SW"}, {0x9F, "DPad NW"},
        {0xA0, ""}, {0xEF, ""}, {0xF0, "Left Button"}, {0xF1, "Right Button"}, {0xF2, "Middle Button"},
        {0xF3, ""}, {0xF4, "Left Windows"}, {0xF5, "Right Windows"}, {0xF6, "Forward"}, {0xF7, "Backward"},
        {0xF8, ""}, {0xFF, ""},
        // only the low 8 bits count
        {0x110, "~"}, {0x1F6, "Forward"}, {0xFF00, ""},
    };
    // The codes above 0xFF show that only the low byte is looked up. For example, 0x110 shows "~"
    // like 0x10, and 0xFF00 falls on 0x00, which is unnamed.
    for (const Case& c : cases) EXPECT_EQ(KeyDisplayName(c.code), c.name) << "code 0x" << std::hex << c.code;
}

// This is the complement of the boundary test: it walks all 256 byte values, so any named code not
// listed here, or any listed code that gained a name, fails.
TEST(KeyTables, ExactlyTheListedCodesAreUnnamed) {
    std::set<int> unnamed;
    auto range = [&](int from, int to) {
        for (int c = from; c <= to; ++c) unnamed.insert(c);
    };
    range(0x00, 0x0F);
    range(0x1D, 0x1D);
    range(0x1F, 0x1F);
    range(0x7E, 0x7E);
    range(0x80, 0x82);
    range(0x84, 0x85);
    range(0x89, 0x8D);
    range(0x90, 0x99);
    range(0xA0, 0xEF);
    range(0xF3, 0xF3);
    range(0xF8, 0xFF);
    // An empty display name must hold for exactly the listed codes, and a non-empty one for every
    // other code.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(KeyDisplayName(static_cast<std::uint32_t>(c)).empty(), unnamed.count(c) == 1) << "code 0x" << std::hex << c;
}

// Every key the recorder accepts must come back as itself: stored under its
// own code and shown with its own name. "~" (code 0x10 = 16, the forward
// button's event code) cannot, so it is skipped like a key without a name.
TEST(KeyTables, EveryRecordedKeyIsShownAsItselfAndTildeIsNotRecorded) {
    std::set<int> skipped;
    for (const macro::KeyPair& pair : macro::KeyPairTable()) {
        // Pairs without a virtual key cannot be produced by the recorder, so they are left out.
        if (pair.virtualKey == 0) continue;
        const std::uint8_t code = KeyCodeFromVirtualKey(pair.virtualKey);
        const MacroEvent press = Press(code);
        // An empty press text marks a key the recorder drops. The loop collects these instead of
        // failing, and the set is compared once afterwards.
        if (MacroEventText(press, "", "").empty()) {
            skipped.insert(pair.virtualKey);
            continue;
        }
        SCOPED_TRACE(testing::Message() << "virtual key 0x" << std::hex << int(pair.virtualKey));
        EXPECT_EQ(code, pair.code);
        // A recorded key must not collide with a mouse button, delay or pull code. Otherwise its
        // events would be read back as something else.
        EXPECT_FALSE(IsMacroButtonCode(code));
        EXPECT_NE(code, kMacroCodeDelay);
        EXPECT_NE(code, kMacroCodePull);
        EXPECT_EQ(MacroEventText(press, "", ""), KeyDisplayName(code));
    }
    // Exactly two virtual keys are dropped: 0xC0, whose code clashes, and 0x5C, whose code 0xA0
    // has no name.
    EXPECT_EQ(skipped, (std::set<int>{0xC0, 0x5C}));  // "~", and the unnamed right Windows key
    EXPECT_EQ(KeyCodeFromVirtualKey(0xC0), 0);
    // Code 0x10 is reported as clashing, which is why KeyCodeFromVirtualKey returns 0 for 0xC0
    // even though the pair table lists it.
    EXPECT_TRUE(macro::KeyCodeClashes(0x10));
    EXPECT_EQ(KeyDisplayName(0x10), "~");  // the name table itself is unchanged
}

// ---------------------------------------------------------------- event texts

TEST(EventText, ButtonsKeysAndDelays) {
    struct Case {
        MacroEvent event;
        const char* text;
        macro::MacroEventKind kind;
    };
    using K = macro::MacroEventKind;
    const Case cases[] = {
        {Press(1), "Left Button", K::Press},     {Release(2), "Right Button", K::Release},
        {Press(4), "Middle Button", K::Press},   {Press(8), "Backward", K::Press},
        {Release(16), "Forward", K::Release},    {Press(kA), "A", K::Press},
        {Release(kA), "A", K::Release},          {Press(0x54), "\\", K::Press},
        {{kA, 0, 3}, "A", K::Press},             {{kA, 0, 2}, "A", K::Release},  // only bit 0 counts
        {Press(0xA0), "", K::Press},             {Release(0), "", K::Release},
        {Wait(0), "Delay 0 ms", K::Delay},       {Wait(1), "Delay 1 ms", K::Delay},
        {Wait(50), "Delay 50 ms", K::Delay},     {Wait(12750), "Delay 12750 ms", K::Delay},
        {Wait(65535), "Delay 65535 ms", K::Delay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << int(c.event.code) << " value " << c.event.value);
        EXPECT_EQ(MacroEventText(c.event, "Delay ", "ms"), c.text);
        EXPECT_EQ(macro::KindOf(c.event), c.kind);
    }
    // The prefix is put straight before the number; the unit after a space.
    EXPECT_EQ(MacroEventText(Wait(7), "", ""), "7 ");
    EXPECT_EQ(MacroEventText(Wait(7), "Wait:", "Millisekunden"), "Wait:7 Millisekunden");
}

// ---------------------------------------------------------------- strokes

TEST(FindStroke, EveryEntryBelongsToItsStroke) {
    // Only entry 91 is set and length stays 0. FindStroke receives the body alone, so it must find
    // the press from the entries themselves rather than from a count.
    Macro pressAtTheEnd{};
    pressAtTheEnd.body.events[91] = Press(kA);
    struct Case {
        const char* name;
        Macro macro;
        int selected;
        Stroke stroke;
    };
    // A Stroke is written as {start, has delays} with an optional third release index. Without
    // that index, the release sits at start + 2 with delays or start + 1 without.
    const Case cases[] = {
        {"first press", ThreeWithDelays(), 0, {0, true}},
        {"delay after a press", ThreeWithDelays(), 1, {0, true}},
        {"release", ThreeWithDelays(), 2, {0, true}},
        {"delay after a release", ThreeWithDelays(), 3, {0, true}},
        {"middle stroke press", ThreeWithDelays(), 4, {4, true}},
        {"middle stroke trailing delay", ThreeWithDelays(), 7, {4, true}},
        {"last stroke's press", ThreeWithDelays(), 8, {8, true}},
        {"last entry of the macro", ThreeWithDelays(), 10, {8, true}},
        {"no delays: press", ThreeWithoutDelays(), 2, {2, false}},
        {"no delays: release", ThreeWithoutDelays(), 3, {2, false}},
        {"no delays: last release", ThreeWithoutDelays(), 5, {4, false}},
        {"press in the last entry of the body", pressAtTheEnd, 91, {91, false}},
        // what fits no stroke gives the stroke at 0
        {"delay first", Macro{Wait(5), Press(kA)}, 0, {0, true}},
        {"delay after a delay", Macro{Press(kA), Wait(5), Wait(6)}, 2, {0, true}},
        {"release first", Macro{Release(kA)}, 0, {0, true}},
        {"delay after a release too close to the start", Macro{Release(kA), Wait(5)}, 1, {0, true}},
        {"value neither press nor release", Macro{Press(kA), {kB, 0, 2}}, 1, {0, true}},
        {"no selection", ThreeWithDelays(), -1, {0, true}},
        {"beyond the body", ThreeWithDelays(), 92, {0, true}},
        // a key held over a click: its press and release go together
        {"enclosing stroke from its press", ShiftOverAClick(), 0, {0, true, 6}},
        {"enclosing stroke from the delay after its press", ShiftOverAClick(), 1, {0, true, 6}},
        {"enclosing stroke from its release", ShiftOverAClick(), 6, {0, true, 6}},
        {"enclosing stroke from its trailing delay", ShiftOverAClick(), 7, {0, true, 6}},
        {"the enclosed click", ShiftOverAClick(), 4, {2, true}},
        {"the stroke after", ShiftOverAClick(), 10, {8, true}},
        {"keys let go in the order pressed", Macro{Press(kA), Press(kB), Release(kA), Release(kB)}, 3, {1, false, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindStroke(c.macro.body, c.selected), c.stroke);
    }
    // Release() follows the rule traced above: 8 + 2 = 10 with delays, and 4 + 1 = 5 without.
    EXPECT_EQ((Stroke{8, true}).Release(), 10);
    EXPECT_EQ((Stroke{4, false}).Release(), 5);
    // Whole() is true for the click, whose press and release are adjacent apart from its delay. It
    // is false for the Shift stroke, whose release at 6 lies past the entries it encloses.
    EXPECT_TRUE(FindStroke(ShiftOverAClick().body, 2).Whole());
    EXPECT_FALSE(FindStroke(ShiftOverAClick().body, 0).Whole());
}

// Edits of a stroke that encloses others act on its own press and release
// and leave what it encloses alone; moving would tear strokes apart.
TEST(StrokeEdits, AKeyHeldOverAClick) {
    {
        Macro m = ShiftOverAClick();
        // Selecting the release at 6 still changes both ends. Entries 0 and 6 become kC, while the
        // enclosed click and all delays are kept.
        EXPECT_TRUE(macro::ReplaceStrokeKey(m.body, m.length, 6, kC));
        Macro want = ShiftOverAClick();
        want.body.events[0] = Press(kC);
        want.body.events[6] = Release(kC);
        EXPECT_EQ(m.body, want.body);
        // B is pressed after the Shift stroke ends: no clash.
        EXPECT_TRUE(macro::ReplaceStrokeKey(m.body, m.length, 0, kB));
        // The click cannot become the key that is held around it.
        EXPECT_FALSE(macro::ReplaceStrokeKey(m.body, m.length, 2, kB));
    }
    {
        Macro m = ShiftOverAClick();
        // Selecting the delay after the Shift press deletes entries 0, 1, 6 and 7, four in all.
        // The remaining seven entries close up from index 0.
        EXPECT_EQ(macro::DeleteStroke(m.body, m.length, 1), 4);
        EXPECT_EQ(m.body, (Macro{Press(kRight), Wait(1), Release(kRight), Wait(20), Press(kB), Wait(40), Release(kB)}.body));
        m.ExpectWellFormed();
    }
    {
        Macro m = ShiftOverAClick();
        // Deleting the click from its release removes its four entries 2 through 5 and leaves the
        // Shift stroke around nothing.
        EXPECT_EQ(macro::DeleteStroke(m.body, m.length, 4), 4);
        EXPECT_EQ(m.body, (Macro{Press(kShift), Wait(335), Release(kShift), Wait(30), Press(kB), Wait(40), Release(kB)}.body));
        m.ExpectWellFormed();
    }
    // None of these four selections may move: down from the enclosing stroke, down from the
    // enclosed click, up from B onto the enclosing stroke, and up from the Shift release. Each
    // returns an empty optional and leaves the body as built.
    for (const auto& [up, selected] : std::vector<std::pair<bool, int>>{{false, 0}, {false, 2}, {true, 8}, {true, 6}}) {
        SCOPED_TRACE(testing::Message() << (up ? "up from " : "down from ") << selected);
        Macro m = ShiftOverAClick();
        const auto moved = up ? macro::MoveStrokeUp(m.body, m.length, selected) : macro::MoveStrokeDown(m.body, m.length, selected);
        EXPECT_FALSE(moved.has_value());
        EXPECT_EQ(m.body, ShiftOverAClick().body);
    }
}

TEST(ReplaceStrokeKey, GivesPressAndReleaseTheNewKeyAndKeepsTheDelays) {
    struct Case {
        const char* name;
        Macro before;
        int selected;
        std::uint8_t code;
        Macro after;
    };
    const Case cases[] = {
        {"first stroke from its press", ThreeWithDelays(), 0, kD,
         Macro{Press(kD), Wait(11), Release(kD), Wait(12), Press(kB), Wait(21), Release(kB), Wait(22),
               Press(kC), Wait(31), Release(kC)}},
        {"last stroke from its release", ThreeWithDelays(), 10, kD,
         Macro{Press(kA), Wait(11), Release(kA), Wait(12), Press(kB), Wait(21), Release(kB), Wait(22),
               Press(kD), Wait(31), Release(kD)}},
        {"a key becomes a mouse button", ThreeWithoutDelays(), 5, 16,
         Macro{Press(kA), Release(kA), Press(kB), Release(kB), Press(16), Release(16)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Macro m = c.before;
        EXPECT_TRUE(macro::ReplaceStrokeKey(m.body, m.length, c.selected, c.code));
        EXPECT_EQ(m.body, c.after.body);
        // A key change never alters the number of entries, so length must stay as before.
        EXPECT_EQ(m.length, c.after.length);
    }
}

TEST(ReplaceStrokeKey, LeavesTheBodyAloneForUnnamedCodesAndOutsideTheBody) {
    struct Case {
        const char* name;
        Macro before;
        int selected;
        std::uint8_t code;
    };
    const Case cases[] = {
        {"key without a name", ThreeWithDelays(), 4, 0xA0},
        {"the tilde key as recorded", ThreeWithDelays(), 4, KeyCodeFromVirtualKey(0xC0)},
        {"the end code", ThreeWithDelays(), 4, 0},
        {"the delay code", ThreeWithDelays(), 4, kMacroCodeDelay},
        {"no selection", ThreeWithDelays(), -1, kD},
        {"selection on an empty entry", ThreeWithDelays(), 11, kD},
        {"a press whose release is missing", Macro{Press(kA)}, 0, kD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Macro m = c.before;
        EXPECT_FALSE(macro::ReplaceStrokeKey(m.body, m.length, c.selected, c.code));
        EXPECT_EQ(m.body, c.before.body);
    }
}

TEST(DeleteStroke, RemovesTheWholeStrokeAndClosesTheGap) {
    struct Case {
        const char* name;
        Macro before;
        int selected;
        int removed;
        Macro after;
    };
    const Case cases[] = {
        {"first stroke", ThreeWithDelays(), 1, 4,
         Macro{Press(kB), Wait(21), Release(kB), Wait(22), Press(kC), Wait(31), Release(kC)}},
        {"middle stroke from its trailing delay", ThreeWithDelays(), 7, 4,
         Macro{Press(kA), Wait(11), Release(kA), Wait(12), Press(kC), Wait(31), Release(kC)}},
        {"last stroke has three entries", ThreeWithDelays(), 8, 3,
         Macro{Press(kA), Wait(11), Release(kA), Wait(12), Press(kB), Wait(21), Release(kB), Wait(22)}},
        {"without delays", ThreeWithoutDelays(), 3, 2,
         Macro{Press(kA), Release(kA), Press(kC), Release(kC)}},
        {"last stroke without delays", ThreeWithoutDelays(), 4, 2,
         Macro{Press(kA), Release(kA), Press(kB), Release(kB)}},
        {"the only stroke leaves an empty body", Macro{Press(kA), Wait(5), Release(kA)}, 2, 3, Macro{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Macro m = c.before;
        EXPECT_EQ(macro::DeleteStroke(m.body, m.length, c.selected), c.removed);
        EXPECT_EQ(m.body, c.after.body);
        EXPECT_EQ(m.length, c.after.length);
        m.ExpectWellFormed();
    }
}

TEST(DeleteStroke, NothingSelectedOrAnEmptyEntryChangesNothing) {
    // Index 11 is the first unused entry and 91 the last entry of the body, both empty here. -1
    // and 92 lie outside it. Each must report 0 removed.
    for (int selected : {-1, 11, 91, 92}) {
        Macro m = ThreeWithDelays();
        EXPECT_EQ(macro::DeleteStroke(m.body, m.length, selected), 0) << selected;
        EXPECT_EQ(m.body, ThreeWithDelays().body);
        EXPECT_EQ(m.length, 11);
    }
}

TEST(DeleteStroke, FullBodyLosesItsLastStroke) {
    Macro m{};
    // With 23 strokes of four entries each, 23 × 4 = 92, which fills every entry of the body, as
    // the assertion checks.
    for (int s = 0; s < 23; ++s) {
        const std::uint8_t key = static_cast<std::uint8_t>(0x20 + s);
        for (MacroEvent e : {Press(key), Wait(10), Release(key), Wait(20)}) m.body.events[static_cast<std::size_t>(m.length++)] = e;
    }
    ASSERT_EQ(m.length, 92);
    // Selecting the final trailing delay at 91 removes entries 88 to 91. The new last entry, 87,
    // is the previous stroke's trailing delay, Wait(20).
    EXPECT_EQ(macro::DeleteStroke(m.body, m.length, 91), 4);
    EXPECT_EQ(m.length, 88);
    EXPECT_EQ(m.body.events[87], Wait(20));
    m.ExpectWellFormed();
}

TEST(MoveStroke, UpAndDownExchangeWholeStrokes) {
    struct Case {
        const char* name;
        bool up;
        Macro before;
        int selected;
        int selection;
        Macro after;
    };
    const Case cases[] = {
        {"middle stroke up from its release", true, ThreeWithDelays(), 6, 0,
         Macro{Press(kB), Wait(21), Release(kB), Wait(22), Press(kA), Wait(11), Release(kA), Wait(12),
               Press(kC), Wait(31), Release(kC)}},
        {"last stroke up gets a 50 ms trailing delay", true, ThreeWithDelays(), 9, 4,
         Macro{Press(kA), Wait(11), Release(kA), Wait(12), Press(kC), Wait(31), Release(kC), Wait(50),
               Press(kB), Wait(21), Release(kB), Wait(22)}},
        {"first stroke down", false, ThreeWithDelays(), 3, 4,
         Macro{Press(kB), Wait(21), Release(kB), Wait(22), Press(kA), Wait(11), Release(kA), Wait(12),
               Press(kC), Wait(31), Release(kC)}},
        {"down past the last stroke gives that one a 50 ms delay", false, ThreeWithDelays(), 4, 8,
         Macro{Press(kA), Wait(11), Release(kA), Wait(12), Press(kC), Wait(31), Release(kC), Wait(50),
               Press(kB), Wait(21), Release(kB), Wait(22)}},
        {"without delays, last stroke up", true, ThreeWithoutDelays(), 5, 2,
         Macro{Press(kA), Release(kA), Press(kC), Release(kC), Press(kB), Release(kB)}},
        {"without delays, first stroke down", false, ThreeWithoutDelays(), 0, 2,
         Macro{Press(kB), Release(kB), Press(kA), Release(kA), Press(kC), Release(kC)}},
        // strokes of other lengths exchange entry for entry all the same
        {"a short last stroke up after a delayed one", true,
         Macro{Press(kA), Wait(5), Release(kA), Wait(6), Press(kB), Release(kB)}, 5, 2,
         Macro{Press(kA), Wait(5), Press(kB), Release(kB), Release(kA), Wait(6)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Macro m = c.before;
        const auto selection = c.up ? macro::MoveStrokeUp(m.body, m.length, c.selected)
                                    : macro::MoveStrokeDown(m.body, m.length, c.selected);
        // A refused move would return an empty optional. Asserting here stops the case before
        // dereferencing it.
        ASSERT_TRUE(selection.has_value());
        EXPECT_EQ(*selection, c.selection);
        EXPECT_EQ(m.body, c.after.body);
        EXPECT_EQ(m.length, c.after.length);
        m.ExpectWellFormed();
    }
}

TEST(MoveStroke, NoNeighbourOrAGapInsideTheBodyMovesNothing) {
    struct Case {
        const char* name;
        bool up;
        Macro before;
        int selected;
    };
    const Case cases[] = {
        {"first stroke up", true, ThreeWithDelays(), 2},
        {"last stroke down", false, ThreeWithDelays(), 8},
        {"last stroke down, no delays", false, ThreeWithoutDelays(), 5},
        {"no selection", true, ThreeWithDelays(), -1},
        {"selection past the end", false, ThreeWithDelays(), 11},
        // mixed strokes would pull an empty entry into the macro and cut it
        // short when it is stored
        {"a delayed stroke down onto a last short one", false,
         Macro{Press(kA), Wait(5), Release(kA), Wait(6), Press(kB), Release(kB)}, 0},
        {"down onto a last press without its release", false, Macro{Press(kA), Release(kA), Press(kB)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Macro m = c.before;
        const auto selection = c.up ? macro::MoveStrokeUp(m.body, m.length, c.selected)
                                    : macro::MoveStrokeDown(m.body, m.length, c.selected);
        EXPECT_FALSE(selection.has_value());
        EXPECT_EQ(m.body, c.before.body);
        EXPECT_EQ(m.length, c.before.length);
    }
}

// A damaged file can leave events behind the end mark. When an edit grows or
// shrinks the macro they must not become part of it.
TEST(StrokeEdits, LeftoversBehindTheEndNeverJoinTheMacro) {
    // The leftover is placed at 12, just past the end mark at 11, and at 40, far behind it.
    // ExpectWellFormed then requires both to be gone after the edit.
    const MacroEvent leftover = Press(kD);
    struct Case {
        const char* name;
        // Each edit returns a selection or a removed count. value_or(-1) turns a refused move into
        // -1, so EXPECT_GE catches it.
        int (*edit)(Macro&);
        int length;
    };
    const Case cases[] = {
        {"last stroke moved up grows the macro over the end mark",
         [](Macro& m) { return macro::MoveStrokeUp(m.body, m.length, 8).value_or(-1); }, 12},
        {"stroke moved down onto the last one",
         [](Macro& m) { return macro::MoveStrokeDown(m.body, m.length, 4).value_or(-1); }, 12},
        {"stroke deleted", [](Macro& m) { return macro::DeleteStroke(m.body, m.length, 0); }, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Macro m = ThreeWithDelays();
        m.body.events[12] = leftover;
        m.body.events[40] = leftover;
        EXPECT_GE(c.edit(m), 0);
        EXPECT_EQ(m.length, c.length);
        m.ExpectWellFormed();
    }
}

TEST(MoveStroke, LastStrokeOfANearlyFullBodyMovesUpAndFillsIt) {
    // The recorder stops at 91 entries with delays: 22 whole strokes and a
    // last one of three.
    Macro m{};
    for (int s = 0; s < 23; ++s) {
        const std::uint8_t key = static_cast<std::uint8_t>(0x20 + s);
        // This builds the same full body of 92 entries as the delete test. The two lines that
        // follow then clear the final delay to give length 91, with a last stroke of three entries
        // at 88..90.
        for (MacroEvent e : {Press(key), Wait(10), Release(key), Wait(20)}) m.body.events[static_cast<std::size_t>(m.length++)] = e;
    }
    m.body.events[91] = MacroEvent{};
    m.length = 91;
    // Selecting the last stroke's release moves stroke 22 up to 84 and gives it Wait(50) at 87.
    // Stroke 21 shifts to 88..91, keeping its Wait(20) in the very last entry, so the body becomes
    // exactly full at 92.
    const auto selection = macro::MoveStrokeUp(m.body, m.length, 90);
    ASSERT_TRUE(selection.has_value());
    EXPECT_EQ(*selection, 84);
    EXPECT_EQ(m.length, 92);
    EXPECT_EQ(m.body.events[84], Press(0x20 + 22));
    EXPECT_EQ(m.body.events[87], Wait(50));
    EXPECT_EQ(m.body.events[88], Press(0x20 + 21));
    EXPECT_EQ(m.body.events[91], Wait(20));
    m.ExpectWellFormed();
}

}  // namespace
