// Macro and recoil decoding of any run of device records, then encoding of
// what came out.
#include <cstddef>
#include <cstdint>
#include <span>

#include "service/protocol.h"

// Uses the low bit of the first byte to choose recoil or macro decoding, and decodes the remaining
// bytes into button 3's default record. The fuzzer traps unless the returned count lies between 0
// and kMacroEventCount and equals the body's event count, and unless encoding that body back
// writes no more records than that count.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // With no byte there is nothing to choose the decoder from.
    if (size < 1) return 0;
    const bool recoil = (data[0] & 1) != 0;
    const std::span<const std::uint8_t> records(data + 1, size - 1);
    ButtonRecord button = DefaultButtonRecord(3);
    const int count = recoil ? protocol::DecodeRecoil(records, button) : protocol::DecodeMacro(records, button);
    if (count < 0 || count > static_cast<int>(kMacroEventCount) || count != MacroEventCount(button.body))
        __builtin_trap();
    button.function = recoil ? kFunctionRecoil : kFunctionMacro;
    protocol::RecordBlock block{};
    const std::size_t written =
        recoil ? protocol::EncodeRecoil(button, block) : protocol::EncodeMacro(button, block);
    if (written > static_cast<std::size_t>(count)) __builtin_trap();
    return 0;
}
