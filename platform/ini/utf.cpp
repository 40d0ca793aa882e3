/*
 * Converts between UTF-8 and UTF-16 and finds cut points that never split a character. DecodeOne
 * is the one UTF-8 decoder behind both Utf8ToUtf16 and Utf8CutPointForUtf16Units, so unit counts
 * agree with the conversion, including U+FFFD for bad bytes. The reverse direction pairs up
 * surrogates and encodes each code point through AppendUtf8.
 */
#include "platform/ini/utf.h"

namespace platform::ini {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i]; advances i past it (or past the one
// bad byte) and returns the code point or U+FFFD.
char32_t DecodeOne(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len;
    char32_t cp;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // A sequence that would run past the end of the text is replaced.
    if (i + static_cast<std::size_t>(len) > text.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < len; ++k) {
        unsigned char b = byte(i + static_cast<std::size_t>(k));
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the next byte is decoded afresh: bytes E2 41 give
            // U+FFFD, then 'A'.
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (a value below the minimum for its length), surrogate code points and
    // values above U+10FFFF.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += static_cast<std::size_t>(len);
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // A UTF-16 unit count never exceeds the UTF-8 byte count, since a 4-byte character becomes 2
    // units.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = DecodeOne(text, i);
        if (cp >= 0x10000) {
            // U+1F600 minus 0x10000 is 0xF600, which gives the high unit 0xD83D (0xD800 + 0x3D)
            // and the low unit 0xDE00 (0xDC00 + 0x200).
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t u = text[i];
        // A high unit followed by a low unit is recombined, the reverse of the split in
        // Utf8ToUtf16.
        if (IsHigh(u) && i + 1 < text.size() && IsLow(text[i + 1])) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (IsHigh(u) || IsLow(u)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

std::size_t Utf16CutPoint(std::u16string_view text, std::size_t max_units) {
    if (text.size() <= max_units) return text.size();
    // Backs off one unit when the cut would separate a pair. For three units where the last two
    // form a pair, max_units 2 gives 1.
    if (max_units > 0 && IsHigh(text[max_units - 1]) && IsLow(text[max_units])) return max_units - 1;
    return max_units;
}

std::size_t Utf8CutPointForUtf16Units(std::string_view text, std::size_t max_units) {
    // Each byte yields at most one unit, so text no longer in bytes than max_units fits whole.
    if (text.size() <= max_units) return text.size();  // never more units than bytes
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        char32_t cp = DecodeOne(text, i);
        std::size_t need = cp >= 0x10000 ? 2 : 1;
        // Returns the start of the first character that does not fit, so it is dropped whole. For
        // 4094 ASCII bytes followed by a 4-byte character and max_units 4095, the cut is at 4094.
        if (units + need > max_units) return start;
        units += need;
    }
    return text.size();
}

}  // namespace platform::ini
