#pragma once
// The values the configuration pages edit, as numbers people read: the
// resolution of each sensitivity level step, the report rate of each rate
// step, the ranges of the lighting values, and the few edits that change
// more than one field. The window and the command line both edit profiles
// through these, so a value means the same in both.
#include <array>
#include <cstdint>
#include <optional>

#include "store/settings.h"

namespace store {

// Level value 0 switches a level off; 1..7 pick these resolutions.
inline constexpr std::array<int, 8> kLevelResolutions = {0, 600, 1200, 2000, 3000, 4000, 5000, 7000};
// Report rate steps 0..3.
inline constexpr std::array<int, 4> kReportRates = {125, 250, 500, 1000};

inline constexpr int kLightingEffects = 7;  // light_type 0..6
inline constexpr int kMaxBrightness = 5;    // 0 switches the lighting off
inline constexpr int kMinLightingSpeed = 1;
inline constexpr int kMaxLightingSpeed = 5;

// Dots per inch of a level value; none for 0 (off) and values outside 0..7.
std::optional<int> LevelResolution(int value);
// The level value of a resolution; none when the table has no such entry.
std::optional<int> LevelValueOf(int resolution);
// Reports per second of a rate step (clamped into 0..3).
int ReportRate(int rate);
// The rate step of a report rate; none when the table has no such entry.
std::optional<int> ReportRateStep(int reportsPerSecond);

// Brightness 0 switches the lighting off, any other value on.
void SetBrightness(ProfileRecord& profile, int brightness);
// The lighting colour (0x00BBGGRR): the page always keeps one value in all
// seven lighting colours.
void SetLightingColour(ProfileRecord& profile, std::uint32_t colour);

}  // namespace store
