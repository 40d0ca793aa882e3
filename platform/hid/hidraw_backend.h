#pragma once
// The hidraw backend: every /sys/class/hidraw/hidrawN node is split into one
// interface per top-level collection of its report descriptor.
#include <optional>
#include <string>
#include <vector>

#include "platform/hid/hid_backend.h"
#include "platform/hid/report_descriptor.h"

namespace platform::hid {

struct HidrawRoots {
    std::string sys = "/sys";  // holds class/hidraw/
    std::string dev = "/dev";  // holds the hidrawN device nodes
};

std::unique_ptr<Backend> MakeHidrawBackend(HidrawRoots roots = {});

// Vendor and product id from the HID_ID line of a HID device's uevent
// ("HID_ID=0003:00003938:00001101").
struct HidIds {
    std::uint16_t bus = 0;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};
std::optional<HidIds> ParseHidUevent(const std::string& uevent);

// An input report as the interface of `collection` presents it, from the bytes
// that a read on the whole node returned: nullopt when it belongs to another
// collection of the node. Devices without report ids deliver the data alone;
// the id byte 0 is put in front so that every reader sees the same shape.
std::optional<std::vector<std::uint8_t>> InputReportForCollection(
    const ReportDescriptor& descriptor, std::size_t collection, const std::uint8_t* data,
    std::size_t size);

}  // namespace platform::hid
