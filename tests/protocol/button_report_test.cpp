/*
 * Checks the eight-button report in both directions: BuildButtonReport turns a ProfileRecord into
 * a report, and DecodeButtonReport reads one back into button records; DecodeMacro and
 * DecodeRecoil are also called on raw record bytes. Small helpers read the sixteen offset bytes
 * and slices of the record area, and build profiles, macro bodies and events, so each test can
 * state its expectations as plain byte lists. The tests cover the factory layout, how blocks shift
 * when a button sends no record or several, every fixed function code, macro and recoil encodings
 * and mode bytes, hand-made and malformed blocks, and a record area filled exactly or overfilled.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "service/protocol.h"
#include "store/macro_files.h"
#include "store/settings.h"

namespace {

using protocol::BuildButtonReport;
using protocol::ButtonReport;
using protocol::DecodeButtonReport;

// Reads the eight 16-bit offsets, one per button, from bytes 1..16, low byte first. For example,
// bytes 48, 0 give 48, and 0xFF, 0xFF give 0xFFFF, which these tests use for a button with no
// block.
std::vector<int> Offsets(const ButtonReport& r) {
    std::vector<int> offsets;
    for (std::size_t b = 0; b < 8; ++b) offsets.push_back(r[1 + 2 * b] | (r[2 + 2 * b] << 8));
    return offsets;
}

// Offsets count from byte 1, just after the id byte, so a block at offset 48 starts at index 49.
// The records are copied out as ints so they compare directly with literal lists.
std::vector<int> Records(const ButtonReport& r, int offset, int count) {
    const auto begin = r.begin() + 1 + offset;
    return std::vector<int>(begin, begin + 10 * count);
}

// Starts from the default profile and changes only the function code of each listed 1-based
// button; bodies and repeat fields keep their defaults.
ProfileRecord ProfileWith(std::initializer_list<std::pair<int, std::uint8_t>> codes) {
    ProfileRecord p = DefaultProfileRecord();
    for (const auto& [button, code] : codes) p.buttons[static_cast<std::size_t>(button - 1)].function = code;
    return p;
}

// Fills event slots in order from 0. Slots after the listed events keep MacroBody's default, so
// two bodies built from the same list compare equal.
MacroBody Body(std::initializer_list<MacroEvent> events) {
    MacroBody body;
    std::size_t i = 0;
    for (const auto& e : events) body.events[i++] = e;
    return body;
}

// Sets up one 1-based button fully as a macro or recoil. The event count is derived from the body
// rather than passed in, so decoded counts can be checked against MacroEventCount. Type and count
// default to 0.
void SetMacro(ProfileRecord& p, int button, std::uint8_t code, const MacroBody& body, std::uint8_t type = 0,
              std::uint8_t count = 0) {
    ButtonRecord& b = p.buttons[static_cast<std::size_t>(button - 1)];
    b.function = code;
    b.body = body;
    b.eventCount = static_cast<std::uint8_t>(MacroEventCount(body));
    b.repeatType = type;
    b.repeatCount = count;
}

// Press sets the last field to 1 and Release sets it to 0. Wait uses code 0xFF with the
// milliseconds in the last field.
constexpr MacroEvent Press(std::uint8_t code) { return {code, 0, 1}; }
constexpr MacroEvent Release(std::uint8_t code) { return {code, 0, 0}; }
constexpr MacroEvent Wait(std::uint16_t ms) { return {0xFF, 0, ms}; }
// Packs the downward pull into the low byte and the sideways amount plus 50 into the high byte, so
// sideways -50..50 maps to 0..100. For example, Pull(30, -3) gives 30 | (47 << 8).
constexpr MacroEvent Pull(std::uint8_t down, int horizontal) {
    return {12, 0, static_cast<std::uint16_t>(down | ((horizontal + 50) << 8))};
}

// The factory report has id byte 4 and one record per button. The offsets therefore rise by 10
// from 48.
TEST(ButtonReport, DefaultButtons) {
    const ButtonReport r = protocol::FactoryButtonReport();
    EXPECT_EQ(r[0], 4);
    EXPECT_EQ(Offsets(r), (std::vector<int>{48, 58, 68, 78, 88, 98, 108, 118}));
    const std::vector<int> expected = {
        0x21, 1, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF,   // left
        0x22, 2, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF,   // right
        0x23, 4, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF,   // middle
        0x44, 1, 0, 0, 0, 0, 0, 0, 0, 0,         // level up (0xC0)
        0x25, 16, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF,  // forward
        0x26, 8, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF,   // back
        0x47, 2, 0, 0, 0, 0, 0, 0, 0, 0,         // level down (0xC1)
        0x28, 2, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF,   // button 8: always right
    };
    EXPECT_EQ(Records(r, 48, 8), expected);
    // Bytes 17..48, between the offset table and the record area starting at index 49, must all be
    // zero.
    for (std::size_t i = 17; i <= 48; ++i) EXPECT_EQ(r[i], 0) << i;
    // Everything after the eight factory records, from index 49 + 80 onward, is zero.
    for (std::size_t i = 49 + 80; i < r.size(); ++i) ASSERT_EQ(r[i], 0) << i;
}

// A button whose code yields no record gets offset 0xFFFF, and every later block moves down by 10.
// A double click (0xA5) takes four records, so button 3 starts at 58 + 40 = 98. Button 8 keeps its
// one record whatever code is set. When buttons 1..7 all lose their blocks, button 8 moves to 48.
TEST(ButtonReport, ButtonsWithoutRecordsMoveLaterBlocks) {
    struct Case {
        const char* name;
        std::initializer_list<std::pair<int, std::uint8_t>> codes;
        std::vector<int> offsets;
    };
    const Case cases[] = {
        {"no function on button 3", {{3, 0xAB}}, {48, 58, 0xFFFF, 68, 78, 88, 98, 108}},
        {"invalid codes on 1 and 7", {{1, 0xA8}, {7, 0xBB}}, {0xFFFF, 48, 58, 68, 78, 88, 0xFFFF, 98}},
        {"double click on 2 takes 40 bytes", {{2, 0xA5}}, {48, 58, 98, 108, 118, 128, 138, 148}},
        {"button 8 ignores its code", {{8, 0xAB}}, {48, 58, 68, 78, 88, 98, 108, 118}},
        {"codes outside every range", {{1, 0x00}, {2, 0x9F}, {3, 0xD7}, {4, 0xFF}, {5, 0xCF}, {6, 0xAF}, {7, 0xBF}},
         {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 48}},
    };
    for (const auto& c : cases) EXPECT_EQ(Offsets(BuildButtonReport(ProfileWith(c.codes))), c.offsets) << c.name;
}

// Every fixed function as button 2 sends it, and what reading it back gives.
TEST(ButtonReport, FixedFunctionsRoundTrip) {
    // Each case holds a code and its expected record bytes. The record count is record.size() /
    // 10, so 0xA5's 40 bytes count as four records.
    struct Case {
        std::uint8_t code;
        std::vector<int> record;
    };
    const Case cases[] = {
        {0xA0, {0x22, 0x01, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
        {0xA1, {0x22, 0x02, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
        {0xA2, {0x22, 0x04, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
        {0xA3, {0x22, 0x08, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
        {0xA4, {0x22, 0x10, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
        {0xA5, {0x22, 1, 0, 0, 0, 0, 0, 0, 0x41, 0, 0xA2, 1, 0, 0, 0, 0, 0, 0, 0x41, 0,
                0x22, 1, 0, 0, 0, 0, 0, 0, 0x41, 0, 0xA2, 1, 0, 0, 0, 0, 0, 0, 0x41, 0}},
        {0xB0, {0x62, 0x01, 0x06, 0, 0, 0, 0, 0, 0, 0}},
        {0xB1, {0x62, 0x01, 0x19, 0, 0, 0, 0, 0, 0, 0}},
        {0xB2, {0x62, 0x01, 0x1B, 0, 0, 0, 0, 0, 0, 0}},
        {0xB3, {0x62, 0x01, 0x04, 0, 0, 0, 0, 0, 0, 0}},
        {0xB4, {0x62, 0x01, 0x09, 0, 0, 0, 0, 0, 0, 0}},
        {0xB5, {0x62, 0x01, 0x11, 0, 0, 0, 0, 0, 0, 0}},
        {0xB6, {0x62, 0x01, 0x13, 0, 0, 0, 0, 0, 0, 0}},
        {0xB7, {0x62, 0x01, 0x16, 0, 0, 0, 0, 0, 0, 0}},
        {0xB8, {0x62, 0x01, 0x1D, 0, 0, 0, 0, 0, 0, 0}},
        {0xB9, {0x82, 0, 0, 2, 0, 0, 0, 0, 0, 0}},
        {0xBA, {0x62, 0x08, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0xC0, {0x42, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0xC1, {0x42, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0xC2, {0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0xC3, {0x62, 0x04, 0x2B, 0, 0, 0, 0, 0, 0, 0}},
        {0xC4, {0x62, 0x04, 0x3D, 0, 0, 0, 0, 0, 0, 0}},
        {0xC5, {0x62, 0x08, 0x08, 0, 0, 0, 0, 0, 0, 0}},
        {0xC6, {0x62, 0x08, 0x07, 0, 0, 0, 0, 0, 0, 0}},
        {0xC7, {0x62, 0x08, 0x0F, 0, 0, 0, 0, 0, 0, 0}},
        {0xD0, {0x82, 0x08, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0xD1, {0x82, 0x04, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0xD2, {0x82, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0xD3, {0x82, 0x02, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0xD4, {0x82, 0x40, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0xD5, {0x82, 0x80, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0xD6, {0x82, 0x10, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // Button 2 always starts at 58 because button 1 keeps its single default record. Button 3's
    // offset then shows the block's length. Decoding must give back the same code with an empty
    // body and zero events, so fixed functions carry no events.
    for (const auto& c : cases) {
        const ButtonReport r = BuildButtonReport(ProfileWith({{2, c.code}}));
        const int count = static_cast<int>(c.record.size() / 10);
        EXPECT_EQ(Offsets(r)[1], 58) << int(c.code);
        EXPECT_EQ(Records(r, 58, count), c.record) << int(c.code);
        EXPECT_EQ(Offsets(r)[2], 58 + 10 * count) << int(c.code);
        const auto decoded = DecodeButtonReport(r);
        EXPECT_EQ(decoded[1].function, c.code);
        EXPECT_EQ(decoded[1].eventCount, 0);
        EXPECT_EQ(decoded[1].body, MacroBody{});
    }
}

// Decoded buttons are numbered from 1 and carry profileNumber -1. Button 8's factory record reads
// back as 0xA1, the same code as button 2.
TEST(ButtonReport, DecodeDefaultButtons) {
    const auto decoded = DecodeButtonReport(protocol::FactoryButtonReport());
    const std::uint8_t expected[] = {0xA0, 0xA1, 0xA2, 0xC0, 0xA4, 0xA3, 0xC1, 0xA1};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(decoded[i].button, i + 1);
        EXPECT_EQ(decoded[i].function, expected[i]) << "button " << i + 1;
        EXPECT_EQ(decoded[i].profileNumber, -1);
    }
}

// Blocks as another writer may have left them in the mouse.
TEST(ButtonReport, DecodeHandMadeBlocks) {
    // Each case writes its own offset table and places each block's bytes at 1 + offset; bytes not
    // given stay zero. The cases are built so that a block's length comes from the next present
    // button's offset when that offset is higher. A last present block, or one followed by a lower
    // offset, is read as a single record. Absent buttons are expected to decode to 0xAB in every
    // case.
    struct Case {
        const char* name;
        std::vector<int> offsets;                       // buttons 1..8
        std::vector<std::pair<int, std::vector<int>>> blocks;  // offset, bytes
        std::vector<int> codes;
    };
    // Written low byte first, this puts 0xFF, 0xFF in the table, the same absent marker that
    // builds produce.
    const int kNo = 0xFFFF;
    const Case cases[] = {
        {"40 bytes without mode byte are a double click",
         {48, 88, kNo, kNo, kNo, kNo, kNo, kNo},
         {{48, std::vector<int>(40, 0)}, {88, {0x22, 2}}},
         {0xA5, 0xA1, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB}},
        {"Ctrl+Z", {48, kNo, kNo, kNo, kNo, kNo, kNo, kNo}, {{48, {0x63, 0x01, 0x1D}}},
         {0xB8, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB}},
        {"button number bits are ignored", {48, 58, kNo, kNo, kNo, kNo, kNo, kNo},
         {{48, {0x6F, 0x04, 0x3D}}, {58, {0x80, 0x40, 1, 1}}},
         {0xC4, 0xD4, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB}},
        {"special with byte 3 = 2 is one function", {48, kNo, kNo, kNo, kNo, kNo, kNo, kNo},
         {{48, {0x81, 0x08, 0, 2}}}, {0xB9, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB}},
        {"unknown single records decode to 0", {48, 58, 68, 78, 88, kNo, kNo, kNo},
         {{48, {0x21, 3}}, {58, {0x61, 0x01, 0x07}}, {68, {0x41, 3}}, {78, {0x31, 1}}, {88, {0x81, 0x03, 1}}},
         {0, 0, 0, 0, 0, 0xAB, 0xAB, 0xAB}},
        {"20 bytes without mode byte fit no function", {48, 68, kNo, kNo, kNo, kNo, kNo, kNo},
         {{48, {0x21, 1}}, {68, {0x22, 2}}}, {0xAB, 0xA1, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB}},
        {"an earlier offset makes a 10-byte block", {68, 48, kNo, kNo, kNo, kNo, kNo, kNo},
         {{68, {0x21, 1}}, {48, {0x62, 0x08, 0x07}}}, {0xA0, 0xC6, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB}},
        {"an offset above 2049 keeps its low byte", {0x0930, kNo, kNo, kNo, kNo, kNo, kNo, kNo},
         {{0x30, {0x21, 4}}}, {0xA2, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB}},
        {"0x08FF is no block", {0x08FF, 48, kNo, kNo, kNo, kNo, kNo, kNo},
         {{48, {0x21, 4}}}, {0xAB, 0xA2, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB}},
        {"a movement record of the next block makes no recoil pattern", {48, 68, kNo, kNo, kNo, kNo, kNo, kNo},
         {{48, {0x61, 0, 0x04, 0, 0, 0, 0, 0x10, 0, 0, 0x61, 0, 0, 0, 0, 0, 0, 0x10, 0, 0}}, {68, {0xC2, 1, 2, 3}}},
         {0xA6, 0, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB}},
        {"last record of the report", {2038, kNo, kNo, kNo, kNo, kNo, kNo, kNo},
         {{2038, {0x21, 8}}}, {0xA3, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB}},
        {"a record running past the report is none", {2039, 2049, kNo, kNo, kNo, kNo, kNo, kNo},
         {{2039, {0x21, 8}}}, {0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB}},
    };
    // Each case starts from a fresh report, so no bytes leak from the case before it.
    for (const auto& c : cases) {
        // Zero-initialised with id byte 4. Anything the case does not write, including the rest of
        // a short record, stays 0.
        ButtonReport r{};
        r[0] = 4;
        for (std::size_t b = 0; b < 8; ++b) {
            // Offsets go in low byte first, mirroring how Offsets reads them. Only the low 16 bits
            // survive, so 0x0930 is stored as 0x30, 0x09.
            r[1 + 2 * b] = static_cast<std::uint8_t>(c.offsets[b] & 0xFF);
            r[2 + 2 * b] = static_cast<std::uint8_t>(c.offsets[b] >> 8);
        }
        for (const auto& [offset, bytes] : c.blocks) {
            // Block bytes land at 1 + offset, matching how builds lay out blocks.
            for (std::size_t i = 0; i < bytes.size(); ++i) r[1 + offset + i] = static_cast<std::uint8_t>(bytes[i]);
        }
        const auto decoded = DecodeButtonReport(r);
        std::vector<int> codes;
        for (const auto& button : decoded) codes.push_back(button.function);
        EXPECT_EQ(codes, c.codes) << c.name;
    }
}

// Button 3's press, wait, release, wait becomes two records, one per key state, each with its
// following delay in bytes 8..9. Key code 0x14 is sent as usage 0x04; the release record has byte
// 2 at 0. The block grows by 10, so buttons 4..8 each shift up by 10.
TEST(ButtonReport, KeyMacroRecords) {
    ProfileRecord p = DefaultProfileRecord();
    SetMacro(p, 3, kFunctionMacro, Body({Press(0x14), Wait(50), Release(0x14), Wait(30)}));
    const ButtonReport r = BuildButtonReport(p);
    EXPECT_EQ(Offsets(r), (std::vector<int>{48, 58, 68, 88, 98, 108, 118, 128}));
    EXPECT_EQ(Records(r, 68, 2), (std::vector<int>{0x63, 0, 0x04, 0, 0, 0, 0, 0x10, 50, 0,  //
                                                   0x63, 0, 0, 0, 0, 0, 0, 0x10, 30, 0}));
}

// The mouse-button press and release on button 1 give two records. Repeat type 1 with count 3
// gives mode byte 0x23 in byte 7 of each record, as the ModeBytes table also shows.
TEST(ButtonReport, MouseButtonMacroRecords) {
    ProfileRecord p = DefaultProfileRecord();
    SetMacro(p, 1, kFunctionMacro, Body({Press(1), Wait(20), Release(1)}), 1, 3);
    const ButtonReport r = BuildButtonReport(p);
    EXPECT_EQ(Records(r, 48, 2), (std::vector<int>{0x21, 1, 0, 0, 0, 0, 0, 0x23, 20, 0,  //
                                                   0xA1, 1, 0, 0, 0, 0, 0, 0x23, 0, 0}));
}

// Each case puts its macro on button 4, whose block starts at 78 because buttons 1..3 keep one
// record each. The case's type sets the mode byte: 0 gives 0x10, 2 gives 0x30 and 3 gives 0x40. A
// 300 ms delay is sent low byte first as 0x2C, 0x01.
TEST(ButtonReport, MacroEdgeRecords) {
    struct Case {
        const char* name;
        MacroBody body;
        std::uint8_t type;
        std::vector<int> records;
    };
    const Case cases[] = {
        {"a delay first is an empty keyboard record", Body({Wait(40), Press(0x14), Wait(300)}), 2,
         {0x64, 0, 0, 0, 0, 0, 0, 0x30, 0, 0, 0x64, 0, 0x04, 0, 0, 0, 0, 0x30, 0x2C, 0x01}},
        {"a release after a key carries its modifier byte (0)", Body({Press(0x14), Press(2), Release(2)}), 3,
         {0x64, 0, 0x04, 0, 0, 0, 0, 0x40, 0, 0, 0x24, 2, 0, 0, 0, 0, 0, 0x40, 0, 0,
          0xA4, 2, 0, 0, 0, 0, 0, 0x40, 0, 0}},
        {"a release names its own button, also standing first", Body({Release(4)}), 0,
         {0xA4, 4, 0, 0, 0, 0, 0, 0x10, 0, 0}},
        {"a button released after a key pressed while it was held", Body({Press(1), Press(0x14), Release(0x14), Release(1)}), 0,
         {0x24, 1, 0, 0, 0, 0, 0, 0x10, 0, 0, 0x64, 0, 0x04, 0, 0, 0, 0, 0x10, 0, 0,
          0x64, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0xA4, 1, 0, 0, 0, 0, 0, 0x10, 0, 0}},
        {"the later of two delays wins", Body({Press(0x14), Wait(5), Wait(7)}), 0,
         {0x64, 0, 0x04, 0, 0, 0, 0, 0x10, 7, 0}},
        {"a key without usage presses nothing", Body({Press(0x17)}), 0, {0x64, 0, 0, 0, 0, 0, 0, 0x10, 0, 0}},
        {"only the low byte of a wide usage is sent", Body({Press(0x99)}), 0,
         {0x64, 0, 0x23, 0, 0, 0, 0, 0x10, 0, 0}},
    };
    // Each case builds from a fresh default profile, so earlier cases cannot move button 4's
    // offset.
    for (const auto& c : cases) {
        ProfileRecord p = DefaultProfileRecord();
        SetMacro(p, 4, kFunctionMacro, c.body, c.type);
        const ButtonReport r = BuildButtonReport(p);
        // The number of records to read is the expected list's length divided by 10.
        EXPECT_EQ(Records(r, 78, static_cast<int>(c.records.size() / 10)), c.records) << c.name;
    }
}

// The table shows the mode byte rule. Type 0 gives 0x10 whatever the count. Type 1 gives 0x20 plus
// the count held within 1..15, so 0 and 1 both give 0x21 while 20 and 255 give 0x2F. Type 2 gives
// 0x30 and type 3 gives 0x40, ignoring the count.
TEST(ButtonReport, ModeBytes) {
    struct Case {
        std::uint8_t type, count, mode;
    };
    const Case cases[] = {
        {0, 0, 0x10}, {0, 9, 0x10}, {1, 0, 0x21}, {1, 1, 0x21}, {1, 3, 0x23},
        {1, 15, 0x2F}, {1, 20, 0x2F}, {1, 255, 0x2F}, {2, 5, 0x30}, {3, 0, 0x40},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(protocol::ModeByte(c.type, c.count), c.mode) << int(c.type) << "/" << int(c.count);
        ProfileRecord p = DefaultProfileRecord();
        SetMacro(p, 2, kFunctionMacro, Body({Press(0x14), Release(0x14), Press(0x15)}), c.type, c.count);
        const ButtonReport r = BuildButtonReport(p);
        // Button 2's block starts at index 1 + 58, and byte 7 of each of its three records must
        // carry the same mode byte.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(r[1 + 58 + 10 * i + 7], c.mode) << "record " << i;
    }
}

// Button 5's block starts at 88 because buttons 1..4 keep one record each. Each shot's press and
// release records carry the following delay (1 and 40, then 1 and 45). Pull(30, -3) becomes a
// record with the sideways amount as the byte 253 (256 - 3), 30 down in byte 2, and 3 in byte 3.
TEST(ButtonReport, RecoilRecords) {
    ProfileRecord p = DefaultProfileRecord();
    SetMacro(p, 5, kFunctionRecoil,
             Body({Press(4), Wait(1), Release(4), Wait(40), Pull(30, -3), Press(4), Wait(1), Release(4), Wait(45),
                   Pull(0, 0), Release(12)}));
    const ButtonReport r = BuildButtonReport(p);
    EXPECT_EQ(Records(r, 88, 7), (std::vector<int>{
                                     0x25, 1, 0, 0, 0, 0, 0, 0x10, 1, 0,       //
                                     0xA5, 1, 0, 0, 0, 0, 0, 0x10, 40, 0,      //
                                     0xC5, 253, 30, 3, 0, 0, 0, 0x10, 0, 0,    // s = 4 - 1
                                     0x25, 1, 0, 0, 0, 0, 0, 0x10, 1, 0,       //
                                     0xA5, 1, 0, 0, 0, 0, 0, 0x10, 45, 0,      //
                                     0xC5, 0, 0, 3, 0, 0, 0, 0x10, 0, 0,       //
                                     0xC5, 206, 0, 3, 0, 0, 0, 0x10, 0, 0,     // pull with value 0: 50 to the left
                                 }));
}

// A shot that pulls only sideways, by the most the editor allows, sends a
// movement record like any other; its pull step's value happens to be 0.
TEST(ButtonReport, ShotPullingOnlySidewaysKeepsItsMovement) {
    // Pairs a sideways amount with the byte expected at index 1 of the pull record.
    struct Case {
        int sideways;
        int horizontalByte;
    };
    // The sideways amount is sent as a signed byte: -50 becomes 0xCE (256 - 50), -49 becomes 0xCF,
    // and +50 stays 50. The pull value here is nonzero only through its high byte; for -50 that
    // byte is 0, so the whole value is 0.
    for (const Case c : {Case{-50, 0xCE}, Case{-49, 0xCF}, Case{50, 50}}) {
        SCOPED_TRACE(c.sideways);
        ProfileRecord p = DefaultProfileRecord();
        SetMacro(p, 5, kFunctionRecoil, Body({Press(1), Wait(1), Release(1), Wait(100), Pull(0, c.sideways)}));
        const ButtonReport r = BuildButtonReport(p);
        EXPECT_EQ(Records(r, 88, 3), (std::vector<int>{0x25, 1, 0, 0, 0, 0, 0, 0x10, 1, 0,     //
                                                       0xA5, 1, 0, 0, 0, 0, 0, 0x10, 100, 0,   //
                                                       0xC5, c.horizontalByte, 0, 0, 0, 0, 0, 0x10, 0, 0}));
        // Decoding must return the recoil function and the same body, so the zero-valued pull step
        // comes back as its Pull event.
        const ButtonRecord back = DecodeButtonReport(r)[4];
        EXPECT_EQ(back.function, kFunctionRecoil);
        EXPECT_EQ(back.body, p.buttons[4].body);
    }
}

// One body, with its function code and repeat settings, for the round-trip test.
struct RoundTrip {
    const char* name;
    std::uint8_t code;
    MacroBody body;
    std::uint8_t type, count;
};

// 92 alternating presses and releases of one key with no delays, each giving one record. This is
// the largest block these tests build.
MacroBody LongKeyMacro() {
    MacroBody body;
    for (std::size_t i = 0; i < 92; ++i) body.events[i] = i % 2 == 0 ? Press(0x20) : Release(0x20);
    return body;
}

// Cycles six codes, mixing keys with small codes such as 2 and 16, in groups of press, delay,
// release, delay. The delays 10 + i and 12750 - i differ at every position, so a delay read back
// into the wrong slot shows up. The largest is 12750 - 3 = 12747.
MacroBody LongDelayedMacro() {
    MacroBody body;
    const std::uint8_t keys[] = {0x14, 0x56, 2, 0x44, 16, 0xA0};
    for (std::size_t i = 0; i < 92; ++i) {
        const std::uint8_t key = keys[(i / 4) % 6];
        switch (i % 4) {
        case 0: body.events[i] = Press(key); break;
        case 1: body.events[i] = Wait(static_cast<std::uint16_t>(10 + i)); break;
        case 2: body.events[i] = Release(key); break;
        default: body.events[i] = Wait(static_cast<std::uint16_t>(12750 - i)); break;
        }
    }
    return body;
}

// 18 shots of five events, 90 in all. The downward pull rises by 14 per shot up to 238, and the
// sideways amount runs from -9 to 8. This makes both bytes of each pull distinct.
MacroBody LongRecoil(std::uint8_t fire) {
    MacroBody body;
    for (std::size_t shot = 0; shot < 18; ++shot) {
        const std::size_t i = shot * 5;
        body.events[i] = Press(fire);
        body.events[i + 1] = Wait(1);
        body.events[i + 2] = Release(fire);
        body.events[i + 3] = Wait(static_cast<std::uint16_t>(30 + shot));
        body.events[i + 4] = Pull(static_cast<std::uint8_t>(shot * 14), static_cast<int>(shot) - 9);
    }
    return body;
}

// Each body is placed on every button from 1 to 7 in turn, so blocks at every position and every
// later shift are exercised. Function, body, event count and repeat type must survive the round
// trip. The repeat count survives only for type 1; the other types read back 0.
TEST(ButtonReport, BodiesRoundTrip) {
    const RoundTrip cases[] = {
        {"key macro", kFunctionMacro, Body({Press(0x14), Wait(50), Release(0x14), Wait(30)}), 0, 0},
        {"mouse-button macro", kFunctionMacro, Body({Press(1), Wait(20), Release(1)}), 1, 7},
        {"mixed macro repeated 15 times", kFunctionMacro,
         Body({Press(0x33), Wait(12750), Release(0x33), Press(2), Release(2), Press(0x8F), Wait(1), Release(0x8F)}),
         1, 15},
        {"macro while held", kFunctionMacro, Body({Press(16), Release(16), Wait(100)}), 2, 0},
        {"macro until pressed again", kFunctionMacro, Body({Press(0xA0), Wait(9), Release(0xA0)}), 3, 0},
        {"92 key events", kFunctionMacro, LongKeyMacro(), 0, 0},
        {"92 events with delays", kFunctionMacro, LongDelayedMacro(), 1, 2},
        {"recoil preset 0", kFunctionRecoil, PresetBody(0), 0, 0},
        {"recoil preset 5", kFunctionRecoil, PresetBody(5), 0, 0},
        {"recoil preset 7", kFunctionRecoil, PresetBody(7), 3, 0},
        {"recoil of 18 shots with sideways pulls", kFunctionRecoil, LongRecoil(9), 1, 4},
        {"recoil with the generic fire button", kFunctionRecoil, LongRecoil(1), 0, 0},
        // Keys and buttons held together: each release finds its own press.
        {"a key held over a click", kFunctionMacro,
         Body({Press(0x83), Wait(335), Press(2), Wait(1), Release(2), Wait(20), Release(0x83)}), 0, 0},
        {"a chord", kFunctionMacro,
         Body({Press(0x83), Wait(5), Press(0x14), Wait(6), Release(0x14), Wait(7), Release(0x83), Wait(8),
               Press(0x14), Wait(9), Release(0x14)}), 0, 0},
        {"a key pressed while a button is held", kFunctionMacro,
         Body({Press(1), Wait(5), Press(0x14), Wait(6), Release(0x14), Wait(7), Release(1)}), 2, 0},
    };
    for (const auto& c : cases) {
        for (int button = 1; button <= 7; ++button) {
            ProfileRecord p = DefaultProfileRecord();
            SetMacro(p, button, c.code, c.body, c.type, c.count);
            const auto decoded = DecodeButtonReport(BuildButtonReport(p));
            const ButtonRecord& d = decoded[static_cast<std::size_t>(button - 1)];
            EXPECT_EQ(d.function, c.code) << c.name << " on button " << button;
            EXPECT_EQ(d.body, c.body) << c.name << " on button " << button;
            EXPECT_EQ(d.eventCount, MacroEventCount(c.body)) << c.name;
            EXPECT_EQ(d.repeatType, c.type) << c.name;
            EXPECT_EQ(d.repeatCount, c.type == 1 ? c.count : 0) << c.name;
            // The neighbours are unharmed.
            for (int other = 1; other <= 8; ++other) {
                if (other == button) continue;
                const std::uint8_t expected = other == 8 ? 0xA1 : DefaultButtonRecord(other).function;
                EXPECT_EQ(decoded[static_cast<std::size_t>(other - 1)].function, expected)
                    << c.name << " on button " << button << ", button " << other;
            }
        }
    }
}

// A configuration larger than the record area: blocks that do not fit
// completely are left out, later blocks that fit are still sent.
TEST(ButtonReport, OverLongConfigurationDropsWholeBlocks) {
    // Buttons 1 and 2 take 920 bytes each, from 48 to 968 and from 968 to 1888. That leaves 2048 -
    // 1888 = 160 bytes. Button 3 is skipped, button 4's two records go to 1888 and 1908, and the
    // 54-record recoil is skipped. Buttons 6..8 then take one record each at 1908, 1918 and 1928.
    ProfileRecord p = DefaultProfileRecord();
    const MacroBody full = LongKeyMacro();  // 92 records, 920 bytes
    SetMacro(p, 1, kFunctionMacro, full);
    SetMacro(p, 2, kFunctionMacro, full);
    SetMacro(p, 3, kFunctionMacro, full);                                       // 920 > 160 left
    SetMacro(p, 4, kFunctionMacro, Body({Press(0x14), Wait(5), Release(0x14)}));  // 20 bytes fit
    SetMacro(p, 5, kFunctionRecoil, LongRecoil(3));                              // 54 records do not
    const ButtonReport r = BuildButtonReport(p);
    EXPECT_EQ(Offsets(r), (std::vector<int>{48, 968, 0xFFFF, 1888, 0xFFFF, 1908, 1918, 1928}));
    const auto decoded = DecodeButtonReport(r);
    const std::uint8_t codes[] = {kFunctionMacro, kFunctionMacro, kFunctionNone, kFunctionMacro,
                                  kFunctionNone,  0xA3,           0xC1,          0xA1};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(decoded[i].function, codes[i]) << "button " << i + 1;
    EXPECT_EQ(decoded[0].body, full);
    EXPECT_EQ(decoded[1].body, full);
    // Button 4 decodes with its three events: press, delay and release.
    EXPECT_EQ(decoded[3].eventCount, 3);
}

// Button 1 has one record at 48, and button 2's 92 records run from 58 to 978. Button 3 runs from
// 978 to 1898, and buttons 4 and 5 take one record each. Button 6's 11 records run from 1918 to
// 2028, and button 7 sits at 2028. Button 8's record at 2038 ends at index 2048, the last byte of
// the report.
TEST(ButtonReport, RecordAreaFilledToTheLastByte) {
    // 92 + 92 + 11 records of macros and 5 single records: exactly 200.
    ProfileRecord p = DefaultProfileRecord();
    const MacroBody full = LongKeyMacro();
    MacroBody eleven;
    for (std::size_t i = 0; i < 11; ++i) eleven.events[i] = i % 2 == 0 ? Press(0x21) : Release(0x21);
    SetMacro(p, 2, kFunctionMacro, full);
    SetMacro(p, 3, kFunctionMacro, full);
    SetMacro(p, 6, kFunctionMacro, eleven);
    ButtonReport r = BuildButtonReport(p);
    EXPECT_EQ(Offsets(r), (std::vector<int>{48, 58, 978, 1898, 1908, 1918, 2028, 2038}));
    EXPECT_EQ(Records(r, 2038, 1), (std::vector<int>{0x28, 2, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}));
    auto decoded = DecodeButtonReport(r);
    EXPECT_EQ(decoded[5].body, eleven);
    EXPECT_EQ(decoded[6].function, 0xC1);
    EXPECT_EQ(decoded[7].function, 0xA1);

    // One record more and button 8's block no longer fits.
    eleven.events[11] = Release(0x21);
    // Twelve records push button 7 to 2038. Button 8's record would then end past index 2048, so
    // it gets 0xFFFF and decodes to kFunctionNone.
    SetMacro(p, 6, kFunctionMacro, eleven);
    r = BuildButtonReport(p);
    EXPECT_EQ(Offsets(r), (std::vector<int>{48, 58, 978, 1898, 1908, 1918, 2038, 0xFFFF}));
    decoded = DecodeButtonReport(r);
    EXPECT_EQ(decoded[6].function, 0xC1);
    EXPECT_EQ(decoded[7].function, kFunctionNone);
}

// Decoding caps a block at 92 events even when its records hold more.
TEST(ButtonReport, DecodeStopsAt92Events) {
    // Only button 1 is present at 48, and the other seven offsets are 0xFFFF. Each record holds a
    // key (usage 0x04) and a delay of i + 1, giving two events per record.
    ButtonReport r{};
    r[0] = 4;
    r[1] = 48;
    for (std::size_t b = 1; b < 8; ++b) r[1 + 2 * b] = r[2 + 2 * b] = 0xFF;
    for (std::size_t i = 0; i < 60; ++i) {  // 60 records of key + delay: 120 events
        std::uint8_t* rec = r.data() + 49 + 10 * i;
        rec[0] = 0x61;
        rec[2] = 0x04;
        rec[7] = 0x10;
        rec[8] = static_cast<std::uint8_t>(i + 1);
    }
    // Button 1 is the last present block: it spans one record only.
    const auto single = DecodeButtonReport(r);
    // With no later present offset, button 1's block is read as a single record: one press and one
    // delay.
    EXPECT_EQ(single[0].eventCount, 2);
    // Pointing button 2 at 48 + 600 = 648 gives button 1 a 600-byte block of 60 records. Button
    // 2's own record is written at index 1 + 648.
    r[3] = static_cast<std::uint8_t>((48 + 600) & 0xFF);
    r[4] = static_cast<std::uint8_t>((48 + 600) >> 8);
    r[49 + 600] = 0x22;
    r[49 + 601] = 2;
    const auto decoded = DecodeButtonReport(r);
    ASSERT_EQ(decoded[0].function, kFunctionMacro);
    // Decoding stops after 46 records, at 92 events. Event 90 is record 45's key, read back as
    // code 0x14, and event 91 is its delay of 45 + 1 = 46.
    EXPECT_EQ(decoded[0].eventCount, 92);
    EXPECT_EQ(MacroEventCount(decoded[0].body), 92);
    EXPECT_EQ(decoded[0].body.events[90], (MacroEvent{0x14, 0, 1}));
    EXPECT_EQ(decoded[0].body.events[91], (MacroEvent{0xFF, 0, 46}));
    // Stopping early must not disturb button 2's block.
    EXPECT_EQ(decoded[1].function, 0xA1);
}

// DecodeMacro and DecodeRecoil take raw record bytes without an offset table. They fill the given
// record and return its event count, which must equal eventCount.
TEST(ButtonReport, DecodeMacroAndRecoilDirectly) {
    struct Case {
        const char* name;
        bool recoil;
        std::vector<int> records;
        MacroBody body;
        std::uint8_t type, count;
    };
    // In these cases a record with mode byte 0 yields no events. Mode byte 0x05 yields type 255
    // and count 5. A trailing record shorter than 10 bytes is ignored.
    const Case cases[] = {
        {"no mode byte, no events", false, {0x61, 0, 0x04, 0, 0, 0, 0, 0, 5, 0}, MacroBody{}, 0, 0},
        {"a release with nothing pressed adds only its delay", false,
         {0x61, 0, 0, 0, 0, 0, 0, 0x10, 5, 0, 0x61, 0, 0, 0, 0, 0, 0, 0x10, 0, 0}, Body({Wait(5)}), 0, 0},
        {"mode 0x05 gives type 255", false, {0x61, 0, 0x04, 0, 0, 0, 0, 0x05, 0, 0}, Body({Press(0x14)}), 255, 5},
        {"a partial record is ignored", false, {0x61, 0, 0x04, 0, 0, 0, 0, 0x10, 0, 0, 0x61, 0, 0x05}, Body({Press(0x14)}),
         0, 0},
        {"recoil rename of code 1 by the mark", true,
         {0x21, 1, 0, 0, 0, 0, 0, 0x10, 0, 0, 0xA1, 1, 0, 0, 0, 0, 0, 0x10, 0, 0, 0xC1, 0, 9, 6, 0, 0, 0, 0x10, 0, 0},
         Body({Press(7), Release(7), Pull(9, 0)}), 0, 0},
        {"recoil mark 255 renames nothing", true,
         {0x21, 1, 0, 0, 0, 0, 0, 0x10, 0, 0, 0xC1, 0, 9, 255, 0, 0, 0, 0x10, 0, 0}, Body({Press(1), Pull(9, 0)}), 0,
         0},
        {"recoil key record presses its key", true, {0x61, 0, 0x04, 0, 0, 0, 0, 0x10, 0, 0}, Body({Press(0x14)}), 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes(c.records.begin(), c.records.end());
        ButtonRecord b = DefaultButtonRecord(2);
        b.body.events.fill(MacroEvent{0x33, 0, 1});  // cleared by decoding
        // The recoil flag picks which decoder reads the same bytes.
        const int n = c.recoil ? protocol::DecodeRecoil(bytes, b) : protocol::DecodeMacro(bytes, b);
        EXPECT_EQ(n, MacroEventCount(c.body)) << c.name;
        EXPECT_EQ(b.eventCount, n) << c.name;
        EXPECT_EQ(b.body, c.body) << c.name;
        EXPECT_EQ(b.repeatType, c.type) << c.name;
        EXPECT_EQ(b.repeatCount, c.count) << c.name;
    }
}

}  // namespace
