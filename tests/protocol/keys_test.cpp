#include <gtest/gtest.h>

#include <map>

#include "service/protocol_keys.h"

namespace {

using protocol::KeyCodeToUsage;
using protocol::KeyCodeUsageValue;
using protocol::UsageToKeyCode;

TEST(KeyUsageTable, SpotValuesAcrossTheTable) {
    struct Case {
        std::uint8_t code;
        std::uint16_t value;
    };
    const Case cases[] = {
        {0x0F, 0x00},   // below the table
        {0x10, 0x35},   // first entry
        {0x14, 0x04},   // A
        {0x17, 0x00},   // gap
        {0x2F, 0x05},   // end of a row
        {0x30, 0x23},   // start of the next
        {0x56, 0x28},   // Enter
        {0x7D, 0xE2},   // first of a value used twice
        {0x8F, 0xE2},   // its second use
        {0x90, 0x183},  // wider than a byte
        {0x99, 0x223},
        {0x9F, 0x231},  // last full row ends here
        {0xA0, 0xE7},   // last entry
        {0xA1, 0x00},   // beyond the table
        {0xFF, 0x00},   // the delay code is no key
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyCodeUsageValue(c.code), c.value) << "code " << int(c.code);
        EXPECT_EQ(KeyCodeToUsage(c.code), c.value & 0xFF) << "code " << int(c.code);
    }
}

TEST(KeyUsageTable, ReverseLookup) {
    struct Case {
        std::uint8_t usage;
        std::uint8_t code;
    };
    const Case cases[] = {
        {0x00, 0x00},  // no key
        {0x04, 0x14},
        {0x1D, 0x16},
        {0xE7, 0xA0},
        {0xE2, 0x8F},  // later of 0x7D and 0x8F
        {0xE9, 0x96},  // later of 0x93 and 0x96
        {0xEA, 0x97},  // later of 0x92 and 0x97
        {0x23, 0x30},  // the 6 key, not the consumer key 0x99 (value 0x223)
        {0x2D, 0x48},
        {0x83, 0x00},  // only the low byte of 0x183: not in the table
        {0x01, 0x00},  // absent
        {0xFF, 0x00},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UsageToKeyCode(c.usage), c.code) << "usage " << int(c.usage);
    }
}

// Every key whose value is a single byte used only once survives the trip
// to the mouse and back.
TEST(KeyUsageTable, SingleUseByteValuesRoundTrip) {
    std::map<std::uint16_t, int> uses;
    for (int code = 0x10; code <= 0xA0; ++code) ++uses[KeyCodeUsageValue(static_cast<std::uint8_t>(code))];
    int checked = 0;
    for (int code = 0x10; code <= 0xA0; ++code) {
        const auto value = KeyCodeUsageValue(static_cast<std::uint8_t>(code));
        if (value == 0 || value > 0xFF || uses[value] != 1) continue;
        EXPECT_EQ(UsageToKeyCode(KeyCodeToUsage(static_cast<std::uint8_t>(code))), code) << "code " << code;
        ++checked;
    }
    // 145 codes: 15 without usage, 7 wider than a byte, 3 values used twice.
    EXPECT_EQ(checked, 145 - 15 - 7 - 6);
}

}  // namespace
