#include "service/hid_link.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/messaging/message_ids.h"
#include "platform/log/log.h"

namespace service {
namespace {

using platform::hid::Device;
using platform::hid::DeviceChange;
using platform::hid::ReadResult;

}  // namespace

HidLink::HidLink(std::unique_ptr<platform::hid::Backend> backend) : backend_(std::move(backend)) {}

HidLink::~HidLink() {
    // No notice may reach the poster once the link is gone.
    watch_.reset();
    std::shared_ptr<Device> reading;
    {
        std::lock_guard lock(inputMutex_);
        stopping_ = true;
        reading = input_;
    }
    inputChanged_.notify_all();
    if (reading) reading->Cancel();
    if (listener_.joinable()) listener_.join();
    feature_.reset();
    std::lock_guard lock(inputMutex_);
    input_.reset();
}

void HidLink::SetAlternativeIds(int vendorId, int productId) {
    alternativeVendorId_ = vendorId;
    alternativeProductId_ = productId;
}

bool HidLink::Matches(const platform::hid::InterfaceInfo& info) const {
    const bool vendor = info.vendorId == kPrimaryVendorId || info.vendorId == alternativeVendorId_;
    const bool product = info.productId == kPrimaryProductId || info.productId == alternativeProductId_;
    return vendor && product;
}

bool HidLink::HasInputHandle() const {
    std::lock_guard lock(inputMutex_);
    return input_ != nullptr;
}

void HidLink::ReplaceInput(std::shared_ptr<Device> input) {
    std::shared_ptr<Device> old;
    {
        std::lock_guard lock(inputMutex_);
        old = std::move(input_);
        input_ = std::move(input);
    }
    inputChanged_.notify_all();
    // A read in progress on the old handle ends now; the handle itself is
    // closed when the listener lets go of it.
    if (old) old->Cancel();
}

bool HidLink::OpenDevice(int featureLength) {
    feature_.reset();
    ReplaceInput(nullptr);

    std::shared_ptr<Device> feature;
    std::shared_ptr<Device> input;
    for (const auto& info : backend_->Enumerate()) {
        if (!Matches(info)) continue;
        const bool forFeature = info.featureReportLength == featureLength;
        const bool forInput = info.inputReportLength == expectedInputLength_;
        // An interface that could be kept neither way is of no use open.
        if (!forFeature && !forInput) continue;
        std::shared_ptr<Device> device = backend_->Open(info);
        if (!device) continue;
        // The last qualifying interface wins; an earlier one is closed as
        // soon as nothing holds it any more.
        if (forFeature) feature = device;
        if (forInput) input = device;
    }
    feature_ = std::move(feature);
    ReplaceInput(std::move(input));
    return feature_ != nullptr;
}

bool HidLink::SetFeature(const std::uint8_t* buffer, std::size_t length) {
    return feature_ && feature_->SetFeature(buffer, length);
}

bool HidLink::GetFeature(std::uint8_t* buffer, std::size_t length) {
    return feature_ && feature_->GetFeature(buffer, length);
}

void HidLink::CloseFeature() {
    // When the feature interface is also the input interface, the listener
    // keeps using it: only this hold on it ends.
    feature_.reset();
}

bool HidLink::StartListening(Poster poster) {
    if (listener_.joinable()) return false;
    poster_ = std::move(poster);
    OpenDevice(100);
    listener_ = std::thread([this] { Listen(); });
    watch_ = backend_->Watch([this](DeviceChange change) {
        poster_(msg::WM_DEVICECHANGE, change == DeviceChange::Arrival ? kDeviceArrival : kDeviceRemoveComplete, 0);
    });
    return watch_ != nullptr;
}

void HidLink::Listen() {
    std::array<std::uint8_t, kInputBufferSize> read{};
    std::array<std::uint8_t, kInputBufferSize> report{};
    // A handle whose read failed (the mouse was unplugged) fails every later
    // read too; the listener waits for the next handle instead of retrying,
    // so an absent or unplugged mouse costs no wake-ups.
    std::weak_ptr<Device> failed;
    for (;;) {
        std::shared_ptr<Device> device;
        {
            std::unique_lock lock(inputMutex_);
            inputChanged_.wait(lock, [&] { return stopping_ || (input_ && input_ != failed.lock()); });
            if (stopping_) return;
            device = input_;
        }
        std::size_t received = 0;
        const auto length = static_cast<std::size_t>(expectedInputLength_);
        const ReadResult result = device->ReadInput(read.data(), length, &received);
        if (result == ReadResult::Report && received > 0) {
            report.fill(0);
            std::copy_n(read.begin(), length, report.begin());
            HandleInputReport(report.data(), received);
        } else if (result == ReadResult::Failed) {
            failed = device;
        }
        // Cancelled: the handle is being replaced; take the new one.
    }
}

void HidLink::HandleInputReport(const std::uint8_t* report, std::size_t length) {
    // Bytes beyond the report read as 0, as in the zeroed input buffer.
    std::array<std::uint8_t, 8> bytes{};
    std::copy_n(report, std::min(length, bytes.size()), bytes.begin());
    char line[64];
    std::snprintf(line, sizeof line, "%d: %02x %02x %02x %02x %02x %02x %02x %02x\n", static_cast<int>(length),
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
    platform::log::Debug(line);
    if (bytes[0] == 2 && bytes[1] == 0 && bytes[3] == 0 && bytes[2] != 0 && poster_) {
        poster_(kLevelMessage, bytes[2], 0);
    }
}

}  // namespace service
