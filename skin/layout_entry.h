#pragma once
// Layout entries: one control's line "label,x,y,width,height,text,flag" in a
// position section of a layout file. Plain C++ so that the device service
// and the fuzzing build can use it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace skin {

// A control's rectangle in its window's client coordinates.
struct LayoutRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    bool operator==(const LayoutRect&) const = default;
};

// Room of the fixed fields of a LayoutItem, in UTF-16 units, terminator
// included: a label keeps at most 39 units and a text at most 99.
inline constexpr std::size_t kLayoutLabelUnits = 40;
inline constexpr std::size_t kLayoutTextUnits = 100;

// The record form of an entry. Strings are UTF-8, cut at a character
// boundary to the fixed fields' room.
struct LayoutItem {
    std::string label;
    LayoutRect rect;
    std::string text;
    bool flag = false;
    bool operator==(const LayoutItem&) const = default;
};

// The same parse without a label and with a text of any length.
struct LayoutBox {
    LayoutRect rect;
    std::string text;
    bool flag = false;
    bool operator==(const LayoutBox&) const = default;
};

// Parses one entry:
//   label = text before the first comma (empty without a comma);
//   rest  = text after the first comma (the whole value without a comma);
//   x, y, width, height = up to four integers read from the start of rest as
//     "%d,%d,%d,%d" does (reading stops at the first mismatch, unread ones
//     stay 0); right = x + width, bottom = y + height (wrapping like 32-bit
//     arithmetic, never overflowing);
//   flag  = "TRUE" occurs anywhere in rest (exact case);
//   text  = the field before rest's last comma.
// So "Sel,10,20,30,40,Hello,TRUE" gives text "Hello", a six-field entry gives
// its fifth field (the height) as text, and "Btn,1,2,3" gives (1,2,4,2)
// with text "2".
LayoutItem ParseLayoutItem(std::string_view entry);
LayoutBox ParseLayoutBox(std::string_view entry);

// Replaces every literal backslash-r-backslash-n (four characters) by a blank
// followed by CR LF, so that a layout text can hold line breaks.
std::string ExpandLineBreaks(std::string_view text);

}  // namespace skin
