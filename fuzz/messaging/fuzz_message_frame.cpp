// The frame decoder takes whatever a local process writes to a window's
// socket. Whatever it accepts must encode back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/messaging/frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto frame = platform::wire::DecodeFrame(data, size);
    if (!frame) return 0;
    const auto bytes = platform::wire::EncodeFrame(*frame);
    if (size != bytes.size() || std::memcmp(bytes.data(), data, size) != 0) std::abort();
    return 0;
}
