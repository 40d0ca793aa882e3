#include "platform/hid/virtual_wire.h"

namespace platform::hid::wire {
namespace {

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

std::uint16_t GetU16(const std::uint8_t* in) {
    return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

}  // namespace

std::vector<std::uint8_t> Encode(Type type, const std::vector<std::uint8_t>& body) {
    const std::uint32_t length = static_cast<std::uint32_t>(body.size() + 1);
    std::vector<std::uint8_t> frame;
    frame.reserve(4 + length);
    for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    frame.push_back(static_cast<std::uint8_t>(type));
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

void FrameReader::Append(const std::uint8_t* data, std::size_t size) {
    if (start_ > 0 && start_ == pending_.size()) {
        pending_.clear();
        start_ = 0;
    }
    pending_.insert(pending_.end(), data, data + size);
}

FrameReader::Result FrameReader::Next(Frame* frame) {
    const std::size_t available = pending_.size() - start_;
    if (available < 4) return Result::NeedMore;
    const std::uint8_t* head = pending_.data() + start_;
    const std::uint32_t length = static_cast<std::uint32_t>(head[0]) | (static_cast<std::uint32_t>(head[1]) << 8) |
                                 (static_cast<std::uint32_t>(head[2]) << 16) |
                                 (static_cast<std::uint32_t>(head[3]) << 24);
    if (length == 0 || length > kMaxFrame) return Result::Broken;
    if (available - 4 < length) return Result::NeedMore;
    frame->type = static_cast<Type>(head[4]);
    frame->body.assign(head + 5, head + 4 + length);
    start_ += 4 + length;
    // Drop consumed bytes now and then so a long connection does not grow.
    if (start_ > kMaxFrame) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    return Result::Frame;
}

std::vector<std::uint8_t> EncodeNodeList(const std::vector<NodeRecord>& nodes) {
    std::vector<std::uint8_t> body;
    body.push_back(static_cast<std::uint8_t>(nodes.size()));
    for (const auto& node : nodes) {
        PutU16(body, node.vendorId);
        PutU16(body, node.productId);
        PutU16(body, static_cast<std::uint16_t>(node.descriptor.size()));
        body.insert(body.end(), node.descriptor.begin(), node.descriptor.end());
    }
    return body;
}

std::optional<std::vector<NodeRecord>> DecodeNodeList(const std::vector<std::uint8_t>& body) {
    if (body.empty()) return std::nullopt;
    std::vector<NodeRecord> nodes;
    std::size_t pos = 1;
    for (int i = 0; i < body[0]; ++i) {
        if (body.size() - pos < 6) return std::nullopt;
        NodeRecord node;
        node.vendorId = GetU16(&body[pos]);
        node.productId = GetU16(&body[pos + 2]);
        const std::size_t length = GetU16(&body[pos + 4]);
        pos += 6;
        if (body.size() - pos < length) return std::nullopt;
        node.descriptor.assign(body.begin() + static_cast<std::ptrdiff_t>(pos),
                               body.begin() + static_cast<std::ptrdiff_t>(pos + length));
        pos += length;
        nodes.push_back(std::move(node));
    }
    if (pos != body.size()) return std::nullopt;
    return nodes;
}

std::vector<std::uint8_t> EncodeOpen(const OpenRequest& request) {
    return {request.node, request.collection, static_cast<std::uint8_t>(request.mode)};
}

std::optional<OpenRequest> DecodeOpen(const std::vector<std::uint8_t>& body) {
    if (body.size() != 3 || body[2] > 1) return std::nullopt;
    return OpenRequest{body[0], body[1], static_cast<OpenMode>(body[2])};
}

std::vector<std::uint8_t> EncodeGet(const GetRequest& request) {
    std::vector<std::uint8_t> body{request.reportId};
    PutU16(body, request.length);
    return body;
}

std::optional<GetRequest> DecodeGet(const std::vector<std::uint8_t>& body) {
    if (body.size() != 3) return std::nullopt;
    GetRequest request{body[0], GetU16(&body[1])};
    if (request.length == 0 || request.length > kMaxReport) return std::nullopt;
    return request;
}

bool IsReport(const std::vector<std::uint8_t>& body) { return !body.empty() && body.size() <= kMaxReport; }

std::optional<bool> DecodeFlag(const std::vector<std::uint8_t>& body) {
    if (body.size() != 1 || body[0] > 1) return std::nullopt;
    return body[0] == 1;
}

std::optional<std::uint8_t> DecodeLevel(const std::vector<std::uint8_t>& body) {
    if (body.size() != 1) return std::nullopt;
    return body[0];
}

std::vector<std::uint8_t> EncodeDump(const DeviceState& state) {
    std::vector<std::uint8_t> body = state.settings;
    body.resize(kSettingsLength, 0);
    body.insert(body.end(), state.buttons.begin(), state.buttons.end());
    body.resize(kSettingsLength + kButtonLength, 0);
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(state.resets >> (8 * i)));
    return body;
}

std::optional<DeviceState> DecodeDump(const std::vector<std::uint8_t>& body) {
    if (body.size() != kSettingsLength + kButtonLength + 4) return std::nullopt;
    DeviceState state;
    state.settings.assign(body.begin(), body.begin() + kSettingsLength);
    state.buttons.assign(body.begin() + kSettingsLength, body.begin() + kSettingsLength + kButtonLength);
    const std::uint8_t* count = body.data() + kSettingsLength + kButtonLength;
    state.resets = static_cast<std::uint32_t>(count[0]) | (static_cast<std::uint32_t>(count[1]) << 8) |
                   (static_cast<std::uint32_t>(count[2]) << 16) | (static_cast<std::uint32_t>(count[3]) << 24);
    return state;
}

}  // namespace platform::hid::wire
