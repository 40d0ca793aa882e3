#pragma once
// Frames between the virtual-mouse backend and tools/virtual-mouse.
//
// A frame is a 32-bit little-endian length, then that many bytes: a type byte
// and the type's body. The reader refuses lengths above kMaxFrame (the stream
// cannot be trusted after that); a frame whose body does not fit its type is
// dropped by the decoders below.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::hid::wire {

enum class Type : std::uint8_t {
    Enumerate = 0x01,   // client: list the device nodes
    Open = 0x02,        // client: Open body; this connection becomes a handle
    SetFeature = 0x03,  // client: the report, id first
    GetFeature = 0x04,  // client: GetRequest body
    Watch = 0x05,       // client: send me arrival and removal notices
    Level = 0x10,       // tool: make the mouse send input report 02 00 N 00
    Unplug = 0x11,
    Plug = 0x12,
    Dump = 0x13,
    NodeList = 0x81,    // answer to Enumerate
    Status = 0x82,      // one byte: 1 success, 0 failure
    GetReply = 0x84,    // status byte, then the report
    Notice = 0x85,      // one byte: 1 arrival, 0 removal
    Input = 0x86,       // an input report, id first
    DumpReply = 0x93,
};

constexpr std::size_t kMaxFrame = 8192;
constexpr std::size_t kMaxReport = 4096;
constexpr std::size_t kSettingsLength = 40;
constexpr std::size_t kButtonLength = 2049;

struct Frame {
    Type type{};
    std::vector<std::uint8_t> body;
};

std::vector<std::uint8_t> Encode(Type type, const std::vector<std::uint8_t>& body = {});

// Collects stream bytes and cuts them into frames.
class FrameReader {
public:
    enum class Result { Frame, NeedMore, Broken };
    void Append(const std::uint8_t* data, std::size_t size);
    Result Next(Frame* frame);

private:
    std::vector<std::uint8_t> pending_;
    std::size_t start_ = 0;
};

struct NodeRecord {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::vector<std::uint8_t> descriptor;
};
std::vector<std::uint8_t> EncodeNodeList(const std::vector<NodeRecord>& nodes);
std::optional<std::vector<NodeRecord>> DecodeNodeList(const std::vector<std::uint8_t>& body);

enum class OpenMode : std::uint8_t { Control = 0, Input = 1 };
struct OpenRequest {
    std::uint8_t node = 0;
    std::uint8_t collection = 0;
    OpenMode mode = OpenMode::Control;
};
std::vector<std::uint8_t> EncodeOpen(const OpenRequest& request);
std::optional<OpenRequest> DecodeOpen(const std::vector<std::uint8_t>& body);

struct GetRequest {
    std::uint8_t reportId = 0;
    std::uint16_t length = 0;
};
std::vector<std::uint8_t> EncodeGet(const GetRequest& request);
std::optional<GetRequest> DecodeGet(const std::vector<std::uint8_t>& body);

// A report body (SetFeature, Input): 1..kMaxReport bytes.
bool IsReport(const std::vector<std::uint8_t>& body);
// Status and Notice bodies: exactly one byte, 0 or 1.
std::optional<bool> DecodeFlag(const std::vector<std::uint8_t>& body);
// Level body: exactly one byte.
std::optional<std::uint8_t> DecodeLevel(const std::vector<std::uint8_t>& body);

struct DeviceState {
    std::vector<std::uint8_t> settings;  // kSettingsLength bytes
    std::vector<std::uint8_t> buttons;   // kButtonLength bytes
    std::uint32_t resets = 0;
};
std::vector<std::uint8_t> EncodeDump(const DeviceState& state);
std::optional<DeviceState> DecodeDump(const std::vector<std::uint8_t>& body);

}  // namespace platform::hid::wire
