/*
 * Copies text into fixed, zero-terminated UTF-16 record fields and reads it back. Writes cut the
 * text at a character boundary and zero-fill the rest of the field, and reads stop at the first
 * zero unit. The UTF-8 forms convert through the platform::ini helpers first.
 */
#include "store/wide_text.h"

#include <algorithm>

#include "platform/ini/utf.h"

namespace store {

void AssignWide(char16_t* field, std::size_t capacity, std::u16string_view text) {
    // A zero-capacity field has no room even for the terminator, so nothing is written.
    if (capacity == 0) return;
    // One unit is kept for the terminator: with capacity 4, at most 3 units of text are copied.
    std::size_t n = platform::ini::Utf16CutPoint(text, capacity - 1);
    // A zero unit inside the text would end it early anyway; stop there.
    n = std::min(n, text.find(u'\0') == std::u16string_view::npos ? n : text.find(u'\0'));
    std::copy_n(text.data(), n, field);
    // Zero-filling the whole tail leaves no units from an earlier, longer text behind.
    std::fill(field + n, field + capacity, u'\0');
}

void AssignWideUtf8(char16_t* field, std::size_t capacity, std::string_view utf8) {
    AssignWide(field, capacity, platform::ini::Utf8ToUtf16(utf8));
}

std::u16string_view WideView(const char16_t* field, std::size_t capacity) {
    std::size_t n = 0;
    while (n < capacity && field[n] != u'\0') ++n;
    return std::u16string_view(field, n);
}

std::string TextUtf8(std::u16string_view text) { return platform::ini::Utf16ToUtf8(text); }

}  // namespace store
