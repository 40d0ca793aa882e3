#pragma once
// A parser for HID report descriptors that presents the device the way the
// service expects to see it: one interface per top-level collection, each with
// the length of its largest input, output and feature report.
//
// Lengths count the report id byte, also for devices that use no report ids
// (the id is then 0 and travels in front of the data of feature transfers),
// so a collection whose largest feature report carries 39 data bytes has a
// feature length of 40.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::hid {

struct CollectionReports {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    // Largest report of each kind in bytes, report id byte included; 0 when
    // the collection has no report of that kind.
    int inputLength = 0;
    int outputLength = 0;
    int featureLength = 0;
    // Report ids of each kind used in the collection (empty when the device
    // uses no report ids).
    std::vector<std::uint8_t> inputIds;
    std::vector<std::uint8_t> featureIds;
};

struct ReportDescriptor {
    // True when the descriptor declares report ids: every report then starts
    // with its id byte, also in input reads.
    bool numbered = false;
    std::vector<CollectionReports> collections;  // top-level, in order
};

// Parses a descriptor; nullopt when it is malformed (truncated item,
// unbalanced collections or push/pop, report id 0, absurd sizes), in which
// case the device presents no interfaces, as the kernel refuses it too.
std::optional<ReportDescriptor> ParseReportDescriptor(const std::uint8_t* data, std::size_t size);

// The checks the HID class driver makes before a feature transfer reaches the
// device: the buffer has the collection's feature length and names one of
// its feature reports (0 when the device has no report ids).
bool FeatureReportFits(const ReportDescriptor& descriptor, std::size_t collection,
                       const std::uint8_t* buffer, std::size_t length);

}  // namespace platform::hid
