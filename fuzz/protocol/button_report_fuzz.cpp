// A button report as a mouse may answer it: block offsets and records of
// any shape.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "service/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    protocol::ButtonReport report{};
    std::copy_n(data, std::min(size, report.size()), report.begin());
    const auto buttons = protocol::DecodeButtonReport(report);
    ProfileRecord profile = DefaultProfileRecord();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const ButtonRecord& b = buttons[i];
        if (b.button != i + 1) __builtin_trap();
        // A decoded body never holds an end mark before its last event.
        if (b.eventCount > kMacroEventCount || b.eventCount != MacroEventCount(b.body)) __builtin_trap();
        if (b.function != kFunctionMacro && b.function != kFunctionRecoil && b.eventCount != 0) __builtin_trap();
        profile.buttons[i] = b;
    }
    // What was read back can be written again.
    const protocol::ButtonReport again = protocol::BuildButtonReport(profile);
    if (again[0] != protocol::kButtonReportId) __builtin_trap();
    return 0;
}
