// The virtual mouse and its clients read frames from a socket: any byte
// stream must be cut into frames or refused, and every body decoder must
// cope with any body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/hid/virtual_wire.h"

namespace wire = platform::hid::wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    wire::FrameReader reader;
    // Feed in two pieces to exercise frames split across reads.
    const std::size_t split = size > 0 ? data[0] % (size + 1) : 0;
    reader.Append(data, split);
    for (int round = 0; round < 2; ++round) {
        wire::Frame frame;
        for (;;) {
            const auto result = reader.Next(&frame);
            if (result != wire::FrameReader::Result::Frame) break;
            if (frame.body.size() + 1 > wire::kMaxFrame) std::abort();
            (void)wire::DecodeNodeList(frame.body);
            (void)wire::DecodeOpen(frame.body);
            (void)wire::DecodeGet(frame.body);
            (void)wire::DecodeFlag(frame.body);
            (void)wire::DecodeLevel(frame.body);
            (void)wire::IsReport(frame.body);
            if (auto dump = wire::DecodeDump(frame.body)) {
                if (wire::EncodeDump(*dump) != frame.body) std::abort();
            }
            if (auto nodes = wire::DecodeNodeList(frame.body)) {
                if (wire::EncodeNodeList(*nodes) != frame.body) std::abort();
            }
        }
        if (round == 0) reader.Append(data + split, size - split);
    }
    return 0;
}
