// The checksummed hex block reader: any text either decodes to bytes whose
// encoding gives the text back (up to letter case) or leaves the output alone.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ini/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // First byte picks the expected size (the stored blocks are 380 and 368
    // bytes; small sizes make hits likely).
    const std::size_t sizes[] = {0, 1, 2, 4, 16, 368, 380};
    const std::size_t expected = sizes[data[0] % 7];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::uint8_t> out(expected, 0xA5);
    if (platform::ini::DecodeHexBlock(text, out)) {
        std::string again = platform::ini::EncodeHexBlock(out);
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (again != text) std::abort();
    } else {
        for (std::uint8_t b : out)
            if (b != 0xA5) std::abort();
    }
    return 0;
}
