// Button records as a damaged or hand-edited settings file may hold them,
// encoded into the button report and read back.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "service/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ProfileRecord profile = DefaultProfileRecord();
    for (std::size_t i = 0; i < profile.buttons.size(); ++i) {
        const std::size_t from = i * kButtonRecordBytes;
        if (from >= size) break;
        std::array<std::uint8_t, kButtonRecordBytes> bytes{};
        std::copy_n(data + from, std::min(size - from, bytes.size()), bytes.begin());
        profile.buttons[i] = DecodeButtonRecord(bytes);
    }
    const protocol::ButtonReport report = protocol::BuildButtonReport(profile);
    // Blocks lie inside the record area, in button order.
    std::size_t next = protocol::kFirstBlockOffset;
    for (std::size_t b = 0; b < protocol::kButtonCount; ++b) {
        const std::size_t offset = report[1 + 2 * b] | (report[2 + 2 * b] << 8);
        if (offset == protocol::kNoBlock) continue;
        if (offset < next || offset + protocol::kRecordBytes > protocol::kButtonReportLength - 1) __builtin_trap();
        next = offset + protocol::kRecordBytes;
    }
    protocol::DecodeButtonReport(report);
    return 0;
}
