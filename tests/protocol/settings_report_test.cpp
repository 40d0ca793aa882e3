/*
 * Checks the settings report built from, and decoded into, a ProfileRecord. The report holds the
 * id byte, the current level and polling rate, lighting bytes 3..7, level values at 8..15 and
 * three-byte level colours from 16. Build tests compare byte ranges. Decode tests start from a
 * built or zeroed report, patch some bytes and check which profile fields change. This covers how
 * brightness scales the lighting colour and is undone on reading, and effects that have no colour
 * slot.
 */
#include <gtest/gtest.h>

#include <vector>

#include "service/protocol.h"
#include "store/settings.h"

namespace {

using protocol::BuildSettingsReport;
using protocol::DecodeSettingsReport;
using protocol::SettingsReport;

// Colours are held with red in the low byte, and red goes out first. For example, 0x123456 is sent
// as 0x56, 0x34, 0x12.
constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kGreen = 0x00FF00;
constexpr std::int32_t kBlue = 0xFF0000;

// Both ends of the range are inclusive, so (0, 39) gives 40 bytes.
std::vector<int> Bytes(const SettingsReport& r, std::size_t from, std::size_t to) {
    return std::vector<int>(r.begin() + static_cast<std::ptrdiff_t>(from),
                            r.begin() + static_cast<std::ptrdiff_t>(to) + 1);
}

TEST(SettingsReport, FactoryReportHoldsTheDefaultProfile) {
    const SettingsReport r = protocol::FactorySettingsReport();
    const std::vector<int> expected = {
        3,                          // id
        3, 2,                       // level 3 (from 0), 500 Hz
        0x00, 2,                    // effect 0 without cycling, speed 3
        255, 0, 0,                  // lighting colour 0 (red) at brightness 5
        1, 2, 3, 4, 5, 6, 7, 0,     // level values
        255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0,  // level colours: red, green, blue, yellow,
        0, 255, 255, 255, 0, 255, 255, 255, 255,       // cyan, magenta, white
        0, 0, 0};
    EXPECT_EQ(Bytes(r, 0, 39), expected);
}

// Bytes 3..7: lighting mode, speed and the scaled lighting colour.
TEST(SettingsReport, LightingBytes) {
    // From the cases, byte 3 holds the effect in its high nibble. The low nibble holds the cycling
    // flag for effects 0 and 5, the colour id for effect 1, and 0 otherwise. Byte 4 is 5 - speed.
    // Effect e uses lightingColors[e - 1], or index 0 for effect 0, scaled by brightness / 5; for
    // example, 255 * 2 / 5 = 102. Lighting off zeroes the mode and colour but keeps the speed.
    struct Case {
        const char* name;
        int lightingOn, effect, cycling, colorId, brightness, speed;
        std::vector<int> expected;  // bytes 3..7
    };
    const Case cases[] = {
        {"off sends no mode and no colour", 0, 3, 1, 4, 5, 2, {0x00, 3, 0, 0, 0}},
        {"off with cycling effect", 0, 5, 1, 0, 5, 3, {0x00, 2, 0, 0, 0}},
        {"effect 3 uses colour 2 at full brightness", 1, 3, 0, 0, 5, 3, {0x30, 2, 255, 0, 0}},
        {"brightness 2 scales red to 102", 1, 3, 0, 0, 2, 3, {0x30, 2, 102, 0, 0}},
        {"brightness 0 is dark", 1, 3, 0, 0, 0, 3, {0x30, 2, 0, 0, 0}},
        {"effect 0 carries the cycling flag", 1, 0, 1, 6, 5, 1, {0x01, 4, 255, 255, 255}},
        {"effect 5 carries the cycling flag", 1, 5, 1, 6, 5, 5, {0x51, 0, 0, 255, 0}},
        {"effect 1 carries the colour id", 1, 1, 1, 6, 5, 3, {0x16, 2, 255, 255, 255}},
        {"effect 2 carries nothing", 1, 2, 1, 6, 5, 3, {0x20, 2, 0, 255, 255}},
        {"effect 6 uses colour 5", 1, 6, 1, 6, 5, 3, {0x60, 2, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        ProfileRecord p = DefaultProfileRecord();
        // Neighbouring colours differ, so a wrong index shows.
        p.lightingColors = {0xFFFFFF, 0xFFFF00, kRed, kGreen, kGreen, kBlue, kBlue};
        p.lightingOn = c.lightingOn;
        p.lightingEffect = c.effect;
        p.colorCycling = c.cycling;
        p.brightnessColorId = c.colorId;
        p.brightness = c.brightness;
        p.lightingSpeed = c.speed;
        EXPECT_EQ(Bytes(BuildSettingsReport(p), 3, 7), c.expected) << c.name;
    }
}

// Levels and polling rate go to bytes 1 and 2 unchanged. A level value of 0 is sent as 0. Each
// level colour takes three bytes, red first, and the eighth slot (byte 15 and bytes 37..39) stays
// zero.
TEST(SettingsReport, LevelsAndColours) {
    ProfileRecord p = DefaultProfileRecord();
    p.currentLevel = 6;
    p.pollingRate = 3;
    p.levelValues = {0, 7, 0, 1, 2, 3, 4};  // 0: level off, sent as 0
    p.levelColors = {0x123456, 0, 0xFFFFFF, kRed, kGreen, kBlue, 0x010203};
    const SettingsReport r = BuildSettingsReport(p);
    EXPECT_EQ(r[1], 6);
    EXPECT_EQ(r[2], 3);
    EXPECT_EQ(Bytes(r, 8, 15), (std::vector<int>{0, 7, 0, 1, 2, 3, 4, 0}));
    EXPECT_EQ(Bytes(r, 16, 39), (std::vector<int>{0x56, 0x34, 0x12, 0, 0, 0, 255, 255, 255, 255, 0, 0,
                                                  0, 255, 0, 0, 0, 255, 3, 2, 1, 0, 0, 0}));
}

// Out-of-range values of an unvalidated profile never reach outside the
// lighting colours.
TEST(SettingsReport, EffectBeyondTheColoursSendsNoColour) {
    // 100 << 4 is 1600, and only its low byte 0x40 reaches byte 3. There is no colour slot 99, so
    // the colour bytes stay zero.
    ProfileRecord p = DefaultProfileRecord();
    p.lightingEffect = 100;
    const SettingsReport r = BuildSettingsReport(p);
    EXPECT_EQ(Bytes(r, 5, 7), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(r[3], (100 << 4) & 0xFF);
}

// Reading back bytes 3..7 into a profile whose brightness was `brightness`.
TEST(SettingsReport, DecodeLighting) {
    // Decoding undoes the scaling channel by channel as value * 5 / brightness, held at 255. At
    // brightness 2, 102 gives 255, 40 gives 100 and 2 gives 5; at brightness 1, 100 gives 500,
    // held to 255. A black colour turns lighting off and sets brightness 0, a lit colour turns
    // lighting on, and a previous brightness of 0 becomes 5. Byte 4 is read back as 5 - byte.
    struct Case {
        const char* name;
        int brightnessBefore, lightingOnBefore;
        std::vector<int> bytes;  // 3..7
        int effect, cycling, colorId, speed, lightingOn, brightness;
        int colorIndex;
        std::int32_t color;
    };
    const Case cases[] = {
        {"black turns lighting off", 5, 1, {0x30, 2, 0, 0, 0}, 3, 0, 0, 3, 0, 0, 2, 0},
        {"full brightness keeps the colour", 5, 1, {0x30, 2, 255, 0, 0}, 3, 0, 0, 3, 1, 5, 2, kRed},
        {"brightness 2 undoes the scaling", 2, 1, {0x30, 2, 102, 0, 0}, 3, 0, 0, 3, 1, 2, 2, kRed},
        {"brightness 0 becomes 5", 0, 0, {0x20, 4, 1, 2, 3}, 2, 0, 0, 1, 1, 5, 1, 0x030201},
        {"a lit mouse turns lighting on", 5, 0, {0x10, 2, 0, 0, 9}, 1, 0, 0, 3, 1, 5, 0, 0x090000},
        {"effect 0 reads the cycling flag", 5, 1, {0x01, 1, 5, 5, 5}, 0, 1, 0, 4, 1, 5, 0, 0x050505},
        {"effect 5 reads the cycling flag", 5, 1, {0x51, 0, 5, 5, 5}, 5, 1, 0, 5, 1, 5, 4, 0x050505},
        {"effect 1 reads the colour id", 5, 1, {0x16, 2, 5, 5, 5}, 1, 0, 6, 3, 1, 5, 0, 0x050505},
        {"overbright channel stops at 255", 1, 1, {0x40, 2, 255, 100, 52}, 4, 0, 0, 3, 1, 1, 3,
         0xFF | (255 << 8) | (255 << 16)},
        {"channels scale separately", 2, 1, {0x40, 2, 102, 40, 2}, 4, 0, 0, 3, 1, 2, 3,
         255 | (100 << 8) | (5 << 16)},
    };
    for (const auto& c : cases) {
        ProfileRecord p = DefaultProfileRecord();
        p.brightness = c.brightnessBefore;
        p.lightingOn = c.lightingOnBefore;
        // Every slot starts at the same marker, so only the slot the effect selects may change.
        p.lightingColors.fill(0x777777);
        // A built default report supplies the other bytes; only bytes 3..7 come from the case.
        SettingsReport r = BuildSettingsReport(DefaultProfileRecord());
        for (std::size_t i = 0; i < 5; ++i) r[3 + i] = static_cast<std::uint8_t>(c.bytes[i]);
        DecodeSettingsReport(r, p);
        EXPECT_EQ(p.lightingEffect, c.effect) << c.name;
        EXPECT_EQ(p.colorCycling, c.cycling) << c.name;
        EXPECT_EQ(p.brightnessColorId, c.colorId) << c.name;
        EXPECT_EQ(p.lightingSpeed, c.speed) << c.name;
        EXPECT_EQ(p.lightingOn, c.lightingOn) << c.name;
        EXPECT_EQ(p.brightness, c.brightness) << c.name;
        for (int i = 0; i < kLevels; ++i) {
            const std::int32_t expected = i == c.colorIndex ? c.color : 0x777777;
            EXPECT_EQ(p.lightingColors[static_cast<std::size_t>(i)], expected) << c.name << " colour " << i;
        }
    }
}

// Effects 8..15 have no colour slot, so the colours must stay untouched. Lighting on still follows
// whether the red byte, 0 or 200, is nonzero.
TEST(SettingsReport, DecodeEffectBeyondTheColoursTouchesNoColour) {
    for (int effect = 8; effect <= 15; ++effect) {  // 7 still has colour 6
        for (int lit = 0; lit <= 1; ++lit) {
            ProfileRecord p = DefaultProfileRecord();
            const auto colors = p.lightingColors;
            SettingsReport r{};
            r[0] = 3;
            r[3] = static_cast<std::uint8_t>(effect << 4);
            r[5] = static_cast<std::uint8_t>(lit * 200);
            DecodeSettingsReport(r, p);
            EXPECT_EQ(p.lightingEffect, effect);
            EXPECT_EQ(p.lightingColors, colors) << "effect " << effect;
            EXPECT_EQ(p.lightingOn, lit);
        }
    }
}

// Decoding copies the current level, the polling rate and the level colours. It leaves levelValues
// at their defaults even though the report carries 7s.
TEST(SettingsReport, DecodeLevelsAndColoursButNotValues) {
    ProfileRecord p = DefaultProfileRecord();
    ProfileRecord source = DefaultProfileRecord();
    source.currentLevel = 5;
    source.pollingRate = 0;
    source.levelValues = {7, 7, 7, 7, 7, 7, 7};
    source.levelColors = {1, 2, 3, 0x040506, kRed, kGreen, kBlue};
    DecodeSettingsReport(BuildSettingsReport(source), p);
    EXPECT_EQ(p.currentLevel, 5);
    EXPECT_EQ(p.pollingRate, 0);
    EXPECT_EQ(p.levelColors, source.levelColors);
    EXPECT_EQ(p.levelValues, DefaultProfileRecord().levelValues);
}

// Covers every effect from 0 to 6 and every speed from 1 to 5 at the default brightness. The slot
// each effect reads (effect - 1, or 0) is zeroed beforehand, so equal colours prove decoding wrote
// it back unscaled.
TEST(SettingsReport, RoundTripOfEveryEffectAndSpeed) {
    for (int effect = 0; effect <= 6; ++effect) {
        for (int speed = 1; speed <= 5; ++speed) {
            ProfileRecord source = DefaultProfileRecord();
            source.lightingEffect = effect;
            source.lightingSpeed = speed;
            source.colorCycling = effect == 0 || effect == 5 ? 1 : 0;
            source.brightnessColorId = effect == 1 ? 4 : 0;
            source.lightingColors = {0x0A0B0C, 0x141E28, 0x323C46, 0x505A64, 0x6E7882, 0x8C96A0, 0xAAB4BE};
            ProfileRecord p = DefaultProfileRecord();
            p.lightingColors = source.lightingColors;
            const std::size_t index = static_cast<std::size_t>(effect > 0 ? effect - 1 : 0);
            p.lightingColors[index] = 0;
            DecodeSettingsReport(BuildSettingsReport(source), p);
            EXPECT_EQ(p.lightingEffect, effect);
            EXPECT_EQ(p.lightingSpeed, speed);
            EXPECT_EQ(p.colorCycling, source.colorCycling);
            EXPECT_EQ(p.brightnessColorId, source.brightnessColorId);
            EXPECT_EQ(p.lightingColors, source.lightingColors) << "effect " << effect;
            EXPECT_EQ(p.lightingOn, 1);
        }
    }
}

}  // namespace
