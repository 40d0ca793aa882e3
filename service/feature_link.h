#pragma once
// The feature-report side of the HID link, as the device protocol uses it.
// The real link (HidLink) and the protocol's test doubles implement it.
#include <cstddef>
#include <cstdint>

class FeatureLink {
public:
    virtual ~FeatureLink() = default;
    // Searches the mouse's interfaces for one whose feature report length
    // (report id included) equals featureLength; re-selects the input
    // interface too. True when a feature interface was kept.
    virtual bool OpenDevice(int featureLength) = 0;
    // One feature report transfer; buffer[0] is the report id.
    virtual bool SetFeature(const std::uint8_t* buffer, std::size_t length) = 0;
    virtual bool GetFeature(std::uint8_t* buffer, std::size_t length) = 0;
    // Closes the feature interface (before every re-open).
    virtual void CloseFeature() = 0;
};
