// Any entry text parses without fault, both forms agree, and the record's
// fixed fields keep their limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ini/utf.h"
#include "skin/layout_entry.h"

// Parses any bytes both as a layout item and as a layout box, and aborts when the two disagree on
// rectangle or flag. It also aborts when the item's text is not a prefix of the box's text, or the
// label is not a prefix of the entry or would be cut further at kLayoutLabelUnits - 1 UTF-16
// units. The flag must be set exactly when "TRUE" follows the first comma, or appears anywhere if
// there is no comma.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view entry(reinterpret_cast<const char*>(data), size);
    const skin::LayoutItem item = skin::ParseLayoutItem(entry);
    const skin::LayoutBox box = skin::ParseLayoutBox(entry);

    if (!(item.rect == box.rect) || item.flag != box.flag) std::abort();
    // The record's text is the box's text cut to 99 UTF-16 units.
    if (box.text.compare(0, item.text.size(), item.text) != 0) std::abort();
    // An item text over the limit is only allowed when it is shorter than the box's text.
    if (platform::ini::Utf8ToUtf16(item.text).size() > skin::kLayoutTextUnits - 1 &&
        item.text.size() == box.text.size())
        std::abort();
    if (item.label.size() > entry.size() || entry.compare(0, item.label.size(), item.label) != 0) std::abort();
    if (platform::ini::Utf8CutPointForUtf16Units(item.label, skin::kLayoutLabelUnits - 1) != item.label.size())
        std::abort();
    if (item.flag != (entry.find(',') != std::string_view::npos
                          ? entry.substr(entry.find(',') + 1).find("TRUE") != std::string_view::npos
                          : entry.find("TRUE") != std::string_view::npos))
        std::abort();

    const std::string expanded = skin::ExpandLineBreaks(entry);
    // Expansion may never produce a literal \r\n sequence that the entry did not already hold.
    if (expanded.find("\\r\\n") != std::string::npos && entry.find("\\r\\n") == std::string_view::npos) std::abort();
    return 0;
}
