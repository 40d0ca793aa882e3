// A settings report as a mouse may answer it, folded into a profile whose
// brightness and lighting also come from the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "service/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    ProfileRecord profile = DefaultProfileRecord();
    profile.brightness = static_cast<std::int8_t>(data[0]);
    profile.lightingOn = data[1] & 1;
    data += 2;
    size -= 2;
    protocol::SettingsReport report{};
    std::copy_n(data, std::min(size, report.size()), report.begin());
    protocol::DecodeSettingsReport(report, profile);
    // Every decoded channel is a byte.
    for (const std::int32_t color : profile.lightingColors) {
        if (color < 0 || color > 0xFFFFFF) __builtin_trap();
    }
    // Whatever was read can be sent again.
    const protocol::SettingsReport again = protocol::BuildSettingsReport(profile);
    if (again[0] != protocol::kSettingsReportId) __builtin_trap();
    return 0;
}
