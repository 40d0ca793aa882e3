#pragma once
// The HID link: finds the mouse's interfaces by vendor and product id and by
// report length, carries feature transfers, and runs the input listener that
// forwards the mouse's level changes and the system's device notices to the
// service window through a poster.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/hid/hid_backend.h"
#include "service/feature_link.h"

namespace service {

// WM_DEVICECHANGE event types carried in wParam.
inline constexpr std::uintptr_t kDeviceArrival = 0x8000;         // DBT_DEVICEARRIVAL
inline constexpr std::uintptr_t kDeviceRemoveComplete = 0x8004;  // DBT_DEVICEREMOVECOMPLETE

class HidLink : public FeatureLink {
public:
    using Poster = std::function<void(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam)>;

    static constexpr int kPrimaryVendorId = 0x3938;
    static constexpr int kPrimaryProductId = 0x1101;
    static constexpr int kInputBufferSize = 1000;
    // The input report that carries level changes: 02 00 L 00.
    static constexpr std::uint32_t kLevelMessage = 1024 + 256;  // WM_USER+256

    explicit HidLink(std::unique_ptr<platform::hid::Backend> backend = platform::hid::MakeBackend());
    // Stops the notices and the listener, then closes each handle once.
    ~HidLink() override;
    HidLink(const HidLink&) = delete;
    HidLink& operator=(const HidLink&) = delete;

    void SetAlternativeIds(int vendorId, int productId);

    bool OpenDevice(int featureLength) override;
    bool SetFeature(const std::uint8_t* buffer, std::size_t length) override;
    bool GetFeature(std::uint8_t* buffer, std::size_t length) override;
    void CloseFeature() override;

    // Keeps the poster, opens the input interface (OpenDevice(100)), starts
    // the listener and registers for device notices, which reach the poster
    // as WM_DEVICECHANGE. True when the registration succeeded. Once only.
    bool StartListening(Poster poster);

    // The report handler: posts WM_USER+256 with the level for a report
    // 02 00 L 00 with L != 0; ignores every other report.
    void HandleInputReport(const std::uint8_t* report, std::size_t length);

    bool HasFeatureHandle() const { return feature_ != nullptr; }
    bool HasInputHandle() const;

private:
    void Listen();
    void ReplaceInput(std::shared_ptr<platform::hid::Device> input);
    bool Matches(const platform::hid::InterfaceInfo& info) const;

    std::unique_ptr<platform::hid::Backend> backend_;
    Poster poster_;
    int expectedInputLength_ = 4;
    int alternativeVendorId_ = 0x1B80;
    int alternativeProductId_ = 0xB412;

    // Feature transfers and handle changes happen on the window thread only.
    // A handle is closed when its last holder lets go, so an interface that
    // is both feature and input handle is closed once, and the listener's
    // read never runs on a closed descriptor.
    std::shared_ptr<platform::hid::Device> feature_;

    // The input handle is shared with the listener.
    mutable std::mutex inputMutex_;
    std::condition_variable inputChanged_;
    std::shared_ptr<platform::hid::Device> input_;
    bool stopping_ = false;

    std::thread listener_;
    std::unique_ptr<platform::hid::DeviceWatch> watch_;
};

}  // namespace service
