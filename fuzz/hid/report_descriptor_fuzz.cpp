// Report descriptors come from devices: any byte string must parse or be
// refused without reading outside it, and the lengths must stay sane.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/hid/hidraw_backend.h"
#include "platform/hid/report_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parsed = platform::hid::ParseReportDescriptor(data, size);
    if (!parsed) return 0;
    for (std::size_t i = 0; i < parsed->collections.size(); ++i) {
        const auto& collection = parsed->collections[i];
        if (collection.inputLength < 0 || collection.featureLength < 0 || collection.outputLength < 0) std::abort();
        // The tail of the input doubles as a report read from the node.
        const std::size_t half = size / 2;
        (void)platform::hid::InputReportForCollection(*parsed, i, data + half, size - half);
        if (collection.featureLength > 0 && collection.featureLength <= 4096) {
            std::vector<std::uint8_t> buffer(static_cast<std::size_t>(collection.featureLength), 0);
            buffer[0] = size > 0 ? data[0] : 0;
            (void)platform::hid::FeatureReportFits(*parsed, i, buffer.data(), buffer.size());
        }
    }
    return 0;
}
