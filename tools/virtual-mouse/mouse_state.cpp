/*
 * Keeps the mouse's stored settings and button reports and a reset count, and answers feature sets
 * and gets as the device would, with configurable faults injected. The constructor calls
 * FactoryReset, so both reports hold the factory profile before any transfer arrives. Every
 * SetFeature and GetFeature passes through CountTransfer first, then checks the report against the
 * collection's descriptor, then acts on the report id. Dump hands out a copy of the stored state.
 */
#include "tools/virtual-mouse/mouse_state.h"

#include "service/protocol.h"
#include "tools/virtual-mouse/mouse_descriptors.h"

namespace virtual_mouse {
namespace {

namespace wire = platform::hid::wire;

// The ids come from the service's protocol header, so the mouse and the service match reports by
// the same numbers.
constexpr std::uint8_t kSettingsId = protocol::kSettingsReportId;
constexpr std::uint8_t kButtonId = protocol::kButtonReportId;
constexpr std::uint8_t kResetId = protocol::kResetReportId;

}  // namespace

MouseState::MouseState(std::uint16_t vendorId, std::uint16_t productId, Faults faults)
    : vendorId_(vendorId), productId_(productId), faults_(faults) {
    FactoryReset();
}

void MouseState::FactoryReset() {
    // A mouse leaves the factory (and comes back from a reset) with the
    // default profile.
    const auto settings = protocol::FactorySettingsReport();
    const auto buttons = protocol::FactoryButtonReport();
    settings_.assign(settings.begin(), settings.end());
    buttons_.assign(buttons.begin(), buttons.end());
}

// One record per USB interface, boot mouse first and vendor interface second, both under the same
// vendor and product ids.
std::vector<wire::NodeRecord> MouseState::Nodes() const {
    return {
        {vendorId_, productId_, {kBootMouseDescriptor.begin(), kBootMouseDescriptor.end()}},
        {vendorId_, productId_, {kVendorDescriptor.begin(), kVendorDescriptor.end()}},
    };
}

bool MouseState::CountTransfer() {
    ++transfers_;
    // Zero turns the unplug off; with 3 only the third transfer unplugs, since the counter keeps
    // rising past it.
    return faults_.unplugOnTransfer > 0 && transfers_ == faults_.unplugOnTransfer;
}

TransferResult MouseState::SetFeature(const platform::hid::ReportDescriptor& descriptor, std::size_t collection,
                                      const std::vector<std::uint8_t>& report) {
    TransferResult result;
    // Counting comes before any check, so refused transfers also move the unplug counter.
    if (CountTransfer()) {
        result.unplug = true;
        return result;
    }
    // A refusal leaves ok false, which the header describes as a stall.
    if (!platform::hid::FeatureReportFits(descriptor, collection, report.data(), report.size())) return result;
    switch (report[0]) {
    case kSettingsId:
        // Each failing set uses up one fault; only settings reports that passed the fit check
        // consume them, and button sets never fail.
        if (faults_.failSettingsSets > 0) {
            --faults_.failSettingsSets;
            return result;
        }
        settings_ = report;
        break;
    case kButtonId:
        buttons_ = report;
        break;
    case kResetId:
        // The reset's contents are ignored; it only bumps the counter and restores the factory
        // profile.
        ++resets_;
        FactoryReset();
        break;
    default:
        return result;
    }
    result.ok = true;
    return result;
}

TransferResult MouseState::GetFeature(const platform::hid::ReportDescriptor& descriptor, std::size_t collection,
                                      const wire::GetRequest& request) {
    TransferResult result;
    if (CountTransfer()) {
        result.unplug = true;
        return result;
    }
    // A get carries no data, so a zero-filled report of the requested length, with the id in
    // front, goes through the same fit check as a set.
    std::vector<std::uint8_t> probe(request.length, 0);
    probe[0] = request.reportId;
    if (!platform::hid::FeatureReportFits(descriptor, collection, probe.data(), probe.size())) return result;
    if (request.reportId == kSettingsId) {
        // The answer is the stored report at its stored length, not at the requested one.
        result.report = settings_;
    } else if (request.reportId == kButtonId) {
        result.report = buttons_;
    } else {
        return result;  // the reset report cannot be read
    }
    // Byte 0 keeps the report id; the fixed seed of random_ makes the garbage the same on every
    // run.
    if (faults_.garbageGets > 0) {
        --faults_.garbageGets;
        std::uniform_int_distribution<int> byte(0, 255);
        for (std::size_t i = 1; i < result.report.size(); ++i) result.report[i] = static_cast<std::uint8_t>(byte(random_));
    }
    result.ok = true;
    return result;
}

wire::DeviceState MouseState::Dump() const { return {settings_, buttons_, resets_}; }

}  // namespace virtual_mouse
