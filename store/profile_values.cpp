/*
 * Converts between the stored sensitivity and report-rate steps and the resolutions and rates
 * people read, and applies the lighting edits that set more than one field.
 */
#include "store/profile_values.h"

#include <algorithm>

namespace store {

std::optional<int> LevelResolution(int value) {
    if (value <= 0 || value >= static_cast<int>(kLevelResolutions.size())) return std::nullopt;
    return kLevelResolutions[static_cast<std::size_t>(value)];
}

// The search starts at 1, so resolution 0 finds no level value rather than the off value.
std::optional<int> LevelValueOf(int resolution) {
    for (std::size_t i = 1; i < kLevelResolutions.size(); ++i)
        if (kLevelResolutions[i] == resolution) return static_cast<int>(i);
    return std::nullopt;
}

// Out-of-range steps are clamped rather than rejected: 9 gives 1000, and -1 gives 125.
int ReportRate(int rate) { return kReportRates[static_cast<std::size_t>(std::clamp(rate, 0, 3))]; }

std::optional<int> ReportRateStep(int reportsPerSecond) {
    for (std::size_t i = 0; i < kReportRates.size(); ++i)
        if (kReportRates[i] == reportsPerSecond) return static_cast<int>(i);
    return std::nullopt;
}

void SetBrightness(ProfileRecord& profile, int brightness) {
    profile.lightingOn = brightness > 0 ? 1 : 0;
    profile.brightness = brightness;
}

void SetLightingColour(ProfileRecord& profile, std::uint32_t colour) {
    // Only the low 24 bits are kept, and that one value fills every entry.
    profile.lightingColors.fill(static_cast<std::int32_t>(colour & 0xFFFFFF));
}

}  // namespace store
