#pragma once
// What the virtual mouse keeps and how it answers feature transfers, apart
// from the socket plumbing, so that the device's rules are in one place.
#include <cstdint>
#include <random>
#include <vector>

#include "platform/hid/report_descriptor.h"
#include "platform/hid/virtual_wire.h"

namespace virtual_mouse {

inline constexpr std::uint16_t kVendorId = 0x3938;
inline constexpr std::uint16_t kProductId = 0x1101;

struct Faults {
    int failSettingsSets = 0;  // so many settings-report sets fail first
    int garbageGets = 0;       // so many get answers are random bytes
    int slowMs = 0;            // every transfer is answered this late
    int unplugOnTransfer = 0;  // the Nth transfer (from 1) unplugs the mouse
};

struct TransferResult {
    bool ok = false;
    bool unplug = false;  // the transfer unplugged the mouse; no answer
    std::vector<std::uint8_t> report;  // get answers
};

class MouseState {
public:
    MouseState(std::uint16_t vendorId, std::uint16_t productId, Faults faults);

    std::vector<platform::hid::wire::NodeRecord> Nodes() const;
    bool present() const { return present_; }
    void set_present(bool present) { present_ = present; }
    const Faults& faults() const { return faults_; }

    // A transfer on collection `collection` of a node with `descriptor`;
    // reports of the wrong id or length for that collection are refused as
    // the mouse's firmware refuses them (the transfer stalls).
    TransferResult SetFeature(const platform::hid::ReportDescriptor& descriptor, std::size_t collection,
                              const std::vector<std::uint8_t>& report);
    TransferResult GetFeature(const platform::hid::ReportDescriptor& descriptor, std::size_t collection,
                              const platform::hid::wire::GetRequest& request);

    platform::hid::wire::DeviceState Dump() const;

private:
    bool CountTransfer();
    void FactoryReset();

    std::uint16_t vendorId_;
    std::uint16_t productId_;
    Faults faults_;
    bool present_ = true;
    int transfers_ = 0;
    std::vector<std::uint8_t> settings_;
    std::vector<std::uint8_t> buttons_;
    std::uint32_t resets_ = 0;
    std::mt19937 random_{20240611};
};

}  // namespace virtual_mouse
