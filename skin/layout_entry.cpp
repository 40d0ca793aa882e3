/*
 * Splits a layout entry into label, rectangle, text and flag, and expands escaped line breaks in
 * layout texts. Parse does the splitting once and returns views into the entry, so the entry must
 * outlive its result. ParseLayoutItem then copies label and text cut to the fixed UTF-16 room,
 * while ParseLayoutBox copies the text whole. Numbers are read by ScanInt and summed by WrapAdd in
 * unsigned 32-bit arithmetic.
 */
#include "skin/layout_entry.h"

#include <cctype>

#include "platform/ini/utf.h"

namespace skin {
namespace {

// One "%d" conversion as the C library performs it: leading white space,
// an optional sign, then at least one decimal digit. The value wraps like
// 32-bit arithmetic instead of overflowing.
bool ScanInt(std::string_view text, std::size_t& pos, std::int32_t& out) {
    std::size_t p = pos;
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        negative = text[p] == '-';
        ++p;
    }
    std::size_t digits = p;
    std::uint32_t value = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        value = value * 10u + static_cast<std::uint32_t>(text[p] - '0');
        ++p;
    }
    // No digit after the optional blanks and sign fails without moving pos, so Parse stops and the
    // remaining fields stay 0.
    if (p == digits) return false;
    // Negation happens in unsigned arithmetic: "-5" reads 5, and 0u - 5 casts back to -5.
    if (negative) value = 0u - value;
    out = static_cast<std::int32_t>(value);
    pos = p;
    return true;
}

std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

struct Parsed {
    std::string_view label;
    LayoutRect rect;
    std::string_view text;
    bool flag = false;
};

Parsed Parse(std::string_view entry) {
    Parsed out;
    const std::size_t first = entry.find(',');
    std::string_view rest = entry;
    if (first != std::string_view::npos) {
        out.label = entry.substr(0, first);
        rest = entry.substr(first + 1);
    }

    // "%d,%d,%d,%d": each comma of the pattern must match exactly.
    std::int32_t fields[4] = {0, 0, 0, 0};
    std::size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            // ScanInt skips blanks only before a number, so "1, 2" gives two fields but "1 ,2"
            // stops after the first.
            if (pos >= rest.size() || rest[pos] != ',') break;
            ++pos;
        }
        if (!ScanInt(rest, pos, fields[i])) break;
    }
    out.rect.left = fields[0];
    out.rect.top = fields[1];
    out.rect.right = WrapAdd(fields[0], fields[2]);
    out.rect.bottom = WrapAdd(fields[1], fields[3]);

    out.flag = rest.find("TRUE") != std::string_view::npos;

    const std::size_t last = rest.rfind(',');
    // Example: rest "10,20,30,40,Hello,TRUE" gives head "10,20,30,40,Hello" and text "Hello". A
    // rest without any comma gives empty text, and a rest with one comma gives its first field.
    const std::string_view head = last == std::string_view::npos ? std::string_view() : rest.substr(0, last);
    const std::size_t textStart = head.rfind(',');
    out.text = textStart == std::string_view::npos ? head : head.substr(textStart + 1);
    return out;
}

std::string CutToUnits(std::string_view text, std::size_t units) {
    return std::string(text.substr(0, platform::ini::Utf8CutPointForUtf16Units(text, units)));
}

}  // namespace

LayoutItem ParseLayoutItem(std::string_view entry) {
    const Parsed p = Parse(entry);
    LayoutItem item;
    // The minus one keeps room for the terminator, so a label keeps at most 39 units.
    item.label = CutToUnits(p.label, kLayoutLabelUnits - 1);
    item.rect = p.rect;
    item.text = CutToUnits(p.text, kLayoutTextUnits - 1);
    item.flag = p.flag;
    return item;
}

LayoutBox ParseLayoutBox(std::string_view entry) {
    const Parsed p = Parse(entry);
    LayoutBox box;
    box.rect = p.rect;
    box.text = std::string(p.text);
    box.flag = p.flag;
    return box;
}

std::string ExpandLineBreaks(std::string_view text) {
    static constexpr std::string_view kEscaped = "\\r\\n";
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = text.find(kEscaped, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(" \r\n");
        pos = hit + kEscaped.size();
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace skin
