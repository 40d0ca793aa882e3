#pragma once
// The one frame that carries a numbered message between processes.
//
// Every frame has the same size, so a reader never has to trust a length
// field, and its fields are written byte by byte in little-endian order:
//
//   offset size field
//        0    4 magic  'T' 'F' 'W' 'M'
//        4    2 version (1)
//        6    2 kind: 1 post, 2 send, 3 reply to a send
//        8    4 message number
//       12    4 sequence number (a reply repeats the send's)
//       16    8 wParam
//       24    8 lParam; in a reply, the handler's result
//
// Plain C++ without Qt: the decoder is fuzzed on its own.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform::wire {

constexpr std::size_t kFrameSize = 32;
constexpr std::uint16_t kFrameVersion = 1;

enum class FrameKind : std::uint16_t { Post = 1, Send = 2, Reply = 3 };

struct Frame {
    FrameKind kind = FrameKind::Post;
    std::uint32_t msg = 0;
    std::uint32_t seq = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;  // the result in a reply

    friend bool operator==(const Frame&, const Frame&) = default;
};

using FrameBytes = std::array<std::uint8_t, kFrameSize>;

FrameBytes EncodeFrame(const Frame& frame);

// The frame in `size` bytes; nothing when the size, magic, version or kind
// is wrong.
std::optional<Frame> DecodeFrame(const std::uint8_t* data, std::size_t size);

}  // namespace platform::wire
