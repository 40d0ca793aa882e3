#pragma once
// UTF-8 <-> UTF-16 conversion for text that crosses between the UTF-8 files
// and the fixed wide-character fields of the records.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::ini {

// Malformed UTF-8 (bad sequences, overlongs, surrogates, > U+10FFFF) becomes
// U+FFFD per bad sequence.
std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// The longest prefix of `text` of at most `max_units` UTF-16 units that does
// not end between the two halves of a surrogate pair.
std::size_t Utf16CutPoint(std::u16string_view text, std::size_t max_units);

// The longest prefix (in bytes) of UTF-8 `text` whose UTF-16 form has at most
// `max_units` units, cut at a character boundary.
std::size_t Utf8CutPointForUtf16Units(std::string_view text, std::size_t max_units);

}  // namespace platform::ini
