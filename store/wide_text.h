#pragma once
// Fixed wide-character text fields of the records: N UTF-16 units including
// the terminating zero, so at most N-1 units of text. The files hold UTF-8.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

template <std::size_t N>
using WideText = std::array<char16_t, N>;

namespace store {

// Copies `text` into `field`, cut to N-1 units at a character boundary
// (never between the halves of a surrogate pair), zero-filling the rest.
void AssignWide(char16_t* field, std::size_t capacity, std::u16string_view text);
void AssignWideUtf8(char16_t* field, std::size_t capacity, std::string_view utf8);
std::u16string_view WideView(const char16_t* field, std::size_t capacity);

template <std::size_t N>
void SetText(WideText<N>& field, std::u16string_view text) { AssignWide(field.data(), N, text); }
template <std::size_t N>
void SetTextUtf8(WideText<N>& field, std::string_view utf8) { AssignWideUtf8(field.data(), N, utf8); }
// The text up to the first zero unit.
template <std::size_t N>
std::u16string_view TextView(const WideText<N>& field) { return WideView(field.data(), N); }
template <std::size_t N>
std::u16string Text(const WideText<N>& field) { return std::u16string(TextView(field)); }
std::string TextUtf8(std::u16string_view text);
template <std::size_t N>
std::string TextUtf8(const WideText<N>& field) { return TextUtf8(TextView(field)); }

}  // namespace store
