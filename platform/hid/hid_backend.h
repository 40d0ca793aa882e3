#pragma once
// Access to the HID interfaces of the system, behind one small interface with
// two implementations: hidraw (the real devices) and the virtual mouse of
// tools/virtual-mouse (chosen when FENNIMO_HID_EMULATOR names its socket).
//
// An "interface" is one top-level collection of a device, with that
// collection's report lengths, so that a device whose USB interface carries
// several collections presents several interfaces.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::hid {

struct InterfaceInfo {
    std::string path;  // names the interface (device node and collection)
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    // Largest report of the kind in the collection plus the report id byte;
    // 0 when the collection has no report of that kind.
    int inputReportLength = 0;
    int featureReportLength = 0;
};

enum class ReadResult {
    Report,     // an input report was read
    Cancelled,  // Cancel() was called
    Failed,     // the device is gone or the read failed; later reads fail too
};

// One open interface. Feature transfers come from one thread; ReadInput may
// block on another thread at the same time, and Cancel() may come from any
// thread. Destruction closes the interface; the owner destroys it only when
// no call on it is in progress.
class Device {
public:
    virtual ~Device() = default;
    // buffer[0] is the report id (0 for devices without report ids); the
    // length must equal the interface's feature report length.
    virtual bool SetFeature(const std::uint8_t* buffer, std::size_t length) = 0;
    virtual bool GetFeature(std::uint8_t* buffer, std::size_t length) = 0;
    // Blocks without waking until an input report of this collection arrives
    // (report id in byte 0, zero-padded to the input report length, at most
    // `length` bytes copied into `buffer`, the count in *received`), until
    // Cancel() is called or the device fails.
    virtual ReadResult ReadInput(std::uint8_t* buffer, std::size_t length, std::size_t* received) = 0;
    // Ends a read in progress and makes every later read return Cancelled.
    virtual void Cancel() = 0;
};

enum class DeviceChange { Arrival, Removal };

// Arrival and removal notices stop when this is destroyed.
class DeviceWatch {
public:
    virtual ~DeviceWatch() = default;
};

class Backend {
public:
    virtual ~Backend() = default;
    // The present interfaces, in a stable order.
    virtual std::vector<InterfaceInfo> Enumerate() = 0;
    // nullptr when the interface cannot be opened.
    virtual std::unique_ptr<Device> Open(const InterfaceInfo& info) = 0;
    // Calls `notice` from a notice thread whenever an HID interface arrives
    // or goes; nullptr when notices cannot be received.
    virtual std::unique_ptr<DeviceWatch> Watch(std::function<void(DeviceChange)> notice) = 0;
};

// The virtual-mouse backend when FENNIMO_HID_EMULATOR is set and not empty,
// otherwise hidraw on /sys and /dev.
std::unique_ptr<Backend> MakeBackend();

}  // namespace platform::hid
