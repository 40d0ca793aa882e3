/*
 * Turns a Frame into its fixed-size byte form and back, with both directions using the same
 * little-endian byte helpers, so a frame comes through an encode and a decode unchanged. Decoding
 * refuses anything that is not exactly one frame with the right magic, version and kind.
 */
#include "platform/messaging/frame.h"

namespace platform::wire {
namespace {

constexpr std::uint8_t kMagic[4] = {'T', 'F', 'W', 'M'};

// Writes the low `bytes` bytes of value, least significant first: 0x0102 with 2 bytes gives 02 01.
void Put(std::uint8_t* out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t Get(const std::uint8_t* in, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    return value;
}

}  // namespace

FrameBytes EncodeFrame(const Frame& frame) {
    FrameBytes out{};
    for (int i = 0; i < 4; ++i) out[i] = kMagic[i];
    Put(&out[4], kFrameVersion, 2);
    Put(&out[6], static_cast<std::uint16_t>(frame.kind), 2);
    Put(&out[8], frame.msg, 4);
    Put(&out[12], frame.seq, 4);
    Put(&out[16], frame.wParam, 8);
    Put(&out[24], static_cast<std::uint64_t>(frame.lParam), 8);
    return out;
}

std::optional<Frame> DecodeFrame(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size != kFrameSize) return std::nullopt;
    for (int i = 0; i < 4; ++i)
        if (data[i] != kMagic[i]) return std::nullopt;
    if (Get(&data[4], 2) != kFrameVersion) return std::nullopt;
    const auto kind = Get(&data[6], 2);
    // Only the three defined kinds pass; 0, or 4 and above, is refused.
    if (kind < static_cast<std::uint16_t>(FrameKind::Post) ||
        kind > static_cast<std::uint16_t>(FrameKind::Reply))
        return std::nullopt;
    Frame frame;
    frame.kind = static_cast<FrameKind>(kind);
    frame.msg = static_cast<std::uint32_t>(Get(&data[8], 4));
    frame.seq = static_cast<std::uint32_t>(Get(&data[12], 4));
    frame.wParam = Get(&data[16], 8);
    // The cast takes back the bits written from the signed value, so a negative lParam comes
    // through unchanged.
    frame.lParam = static_cast<std::int64_t>(Get(&data[24], 8));
    return frame;
}

}  // namespace platform::wire
