/*
 * Converts between the input hook's virtual keys and the macro's one-byte key codes, and gives the
 * text shown for codes and recorded events. A virtual key is looked up by scanning the pair table;
 * a code is named by indexing a 256-entry name table that is built at compile time from the
 * named-code list. Mouse-button macro codes are first mapped to the name codes of their buttons.
 * Delay entries are shown as a number with a prefix and unit, and key and button entries as their
 * name, with the low bit of their value telling a press from a release.
 */
#include "macro/key_names.h"

#include <array>
#include <cstddef>

namespace macro {
namespace {

// Virtual keys that are not plain letters or digits (Windows numbering,
// which the input hook delivers).
enum : std::uint8_t {
    kVkBack = 0x08,
    kVkTab = 0x09,
    kVkReturn = 0x0D,
    kVkPause = 0x13,
    kVkCapital = 0x14,
    kVkEscape = 0x1B,
    kVkSpace = 0x20,
    kVkPrior = 0x21,
    kVkNext = 0x22,
    kVkEnd = 0x23,
    kVkHome = 0x24,
    kVkLeft = 0x25,
    kVkUp = 0x26,
    kVkRight = 0x27,
    kVkDown = 0x28,
    kVkSnapshot = 0x2C,
    kVkInsert = 0x2D,
    kVkDelete = 0x2E,
    kVkLWin = 0x5B,
    kVkRWin = 0x5C,
    kVkApps = 0x5D,
    kVkNumpad0 = 0x60,
    kVkNumpad1 = 0x61,
    kVkNumpad2 = 0x62,
    kVkNumpad3 = 0x63,
    kVkNumpad4 = 0x64,
    kVkNumpad5 = 0x65,
    kVkNumpad6 = 0x66,
    kVkNumpad7 = 0x67,
    kVkNumpad8 = 0x68,
    kVkNumpad9 = 0x69,
    kVkMultiply = 0x6A,
    kVkAdd = 0x6B,
    kVkSeparator = 0x6C,
    kVkSubtract = 0x6D,
    kVkDecimal = 0x6E,
    kVkDivide = 0x6F,
    kVkF1 = 0x70,
    kVkF2 = 0x71,
    kVkF3 = 0x72,
    kVkF4 = 0x73,
    kVkF5 = 0x74,
    kVkF6 = 0x75,
    kVkF7 = 0x76,
    kVkF8 = 0x77,
    kVkF9 = 0x78,
    kVkF10 = 0x79,
    kVkF11 = 0x7A,
    kVkF12 = 0x7B,
    kVkNumLock = 0x90,
    kVkScroll = 0x91,
    kVkLShift = 0xA0,
    kVkRShift = 0xA1,
    kVkLControl = 0xA2,
    kVkRControl = 0xA3,
    kVkLMenu = 0xA4,
    kVkRMenu = 0xA5,
    kVkOem1 = 0xBA,       // ;
    kVkOemPlus = 0xBB,    // =
    kVkOemComma = 0xBC,   // ,
    kVkOemMinus = 0xBD,   // -
    kVkOemPeriod = 0xBE,  // .
    kVkOem2 = 0xBF,       // /
    kVkOem3 = 0xC0,       // ~
    kVkOem4 = 0xDB,       // [
    kVkOem5 = 0xDC,       // backslash
    kVkOem6 = 0xDD,       // ]
    kVkOem7 = 0xDE,       // '
    kVkZoom = 0xFB,
};

// The pair table, in the device's order. Code rows without a key keep their
// place: the order decides which pair a repeated virtual key finds.
constexpr std::array<KeyPair, 134> kPairs = {{
    {0x10, kVkOem3},      {0x11, '1'},          {0x12, 'Q'},          {0x13, kVkTab},
    {0x14, 'A'},          {0x15, kVkEscape},    {0x16, 'Z'},          {0x17, 0},
    {0x18, kVkF1},        {0x19, '2'},          {0x1A, 'W'},          {0x1B, kVkCapital},
    {0x1C, 'S'},          {0x1D, 0},            {0x1E, 'X'},          {0x1F, 0},
    {0x20, kVkF2},        {0x21, '3'},          {0x22, 'E'},          {0x23, kVkF3},
    {0x24, 'D'},          {0x25, kVkF4},        {0x26, 'C'},          {0x27, 0},
    {0x28, '5'},          {0x29, '4'},          {0x2A, 'R'},          {0x2B, 'T'},
    {0x2C, 'F'},          {0x2D, 'G'},          {0x2E, 'V'},          {0x2F, 'B'},
    {0x30, '6'},          {0x31, '7'},          {0x32, 'U'},          {0x33, 'Y'},
    {0x34, 'J'},          {0x35, 'H'},          {0x36, 'M'},          {0x37, 'N'},
    {0x38, kVkOemPlus},   {0x39, '8'},          {0x3A, 'I'},          {0x3B, kVkOem6},
    {0x3C, 'K'},          {0x3D, kVkF6},        {0x3E, kVkOemComma},  {0x3F, 0},
    {0x40, kVkF8},        {0x41, '9'},          {0x42, 'O'},          {0x43, kVkF7},
    {0x44, 'L'},          {0x45, 0},            {0x46, kVkOemPeriod}, {0x47, 0},
    {0x48, kVkOemMinus},  {0x49, '0'},          {0x4A, 'P'},          {0x4B, kVkOem4},
    {0x4C, kVkOem1},      {0x4D, kVkOem7},      {0x4E, 0},            {0x4F, kVkOem2},
    {0x50, kVkF9},        {0x51, kVkF10},       {0x52, 0},            {0x53, kVkBack},
    {0x54, kVkOem5},      {0x55, kVkF5},        {0x56, kVkReturn},    {0x57, kVkSpace},
    {0x58, kVkInsert},    {0x59, kVkF12},       {0x5A, kVkNumpad8},   {0x5B, kVkNumpad5},
    {0x5C, kVkNumpad2},   {0x5D, kVkNumpad0},   {0x5E, kVkDivide},    {0x5F, kVkRight},
    {0x60, kVkDelete},    {0x61, kVkF11},       {0x62, kVkNumpad7},   {0x63, kVkNumpad4},
    {0x64, kVkNumpad1},   {0x65, 0},            {0x66, kVkNumLock},   {0x67, kVkDown},
    {0x68, kVkPrior},     {0x69, kVkNext},      {0x6A, kVkNumpad9},   {0x6B, kVkNumpad6},
    {0x6C, kVkNumpad3},   {0x6D, kVkDecimal},   {0x6E, kVkMultiply},  {0x6F, kVkSubtract},
    {0x70, kVkHome},      {0x71, kVkEnd},       {0x72, kVkAdd},       {0x73, 0},
    {0x74, kVkSeparator}, {0x75, kVkUp},        {0x76, kVkPause},     {0x77, kVkLeft},
    {0x78, 0},            {0x79, kVkScroll},    {0x7A, kVkSnapshot},  {0x7B, 0},
    {0x7C, 0},            {0x7D, kVkLMenu},     {0x7E, 0},            {0x7F, kVkRMenu},
    {0x80, 0},            {0x81, 0},            {0x82, 0},            {0x83, kVkLShift},
    {0x84, 0},            {0x85, 0},            {0x86, kVkRShift},    {0x87, 0},
    {0x88, kVkLControl},  {0x89, 0},            {0x8A, 0},            {0x8B, 0},
    {0x8C, 0},            {0x8D, 0},            {0x8E, kVkRControl},
    {0x9A, kVkApps},      {0x9B, 0},            {0x9C, kVkLWin},      {0xA0, kVkRWin},
    {0x9D, 0},            {0x9E, 0},            {0x9F, kVkZoom},
}};

// One row of the name list: the byte used as the index into the name table, and the text stored
// there.
struct NamedCode {
    std::uint8_t code;
    std::string_view name;
};

// Every code with a name; all others (0xA0, the right Windows key, among
// them) have the empty name.
constexpr NamedCode kNamedCodes[] = {
    {0x10, "~"},
    {0x11, "1"},
    {0x12, "Q"},
    {0x13, "TAB"},
    {0x14, "A"},
    {0x15, "ESC"},
    {0x16, "Z"},
    {0x17, "(MuHenkan)"},
    {0x18, "F1"},
    {0x19, "2"},
    {0x1A, "W"},
    {0x1B, "Caps Lock"},
    {0x1C, "S"},
    {0x1E, "X"},
    {0x20, "F2"},
    {0x21, "3"},
    {0x22, "E"},
    {0x23, "F3"},
    {0x24, "D"},
    {0x25, "F4"},
    {0x26, "C"},
    {0x27, "Hanguel(Korean)"},
    {0x28, "5"},
    {0x29, "4"},
    {0x2A, "R"},
    {0x2B, "T"},
    {0x2C, "F"},
    {0x2D, "G"},
    {0x2E, "V"},
    {0x2F, "B"},
    {0x30, "6"},
    {0x31, "7"},
    {0x32, "U"},
    {0x33, "Y"},
    {0x34, "J"},
    {0x35, "H"},
    {0x36, "M"},
    {0x37, "N"},
    {0x38, "="},
    {0x39, "8"},
    {0x3A, "I"},
    {0x3B, "]"},
    {0x3C, "K"},
    {0x3D, "F6"},
    {0x3E, ","},
    {0x3F, "`(Dos/v)"},
    {0x40, "F8"},
    {0x41, "9"},
    {0x42, "O"},
    {0x43, "F7"},
    {0x44, "L"},
    {0x45, "Henkan(Dos/v)"},
    {0x46, "."},
    {0x47, "Katakana(Dos/v)"},
    {0x48, "-"},
    {0x49, "0"},
    {0x4A, "P"},
    {0x4B, "["},
    {0x4C, ";"},
    {0x4D, "'"},
    {0x4E, "$/}(102W)"},
    {0x4F, "/"},
    {0x50, "F9"},
    {0x51, "F10"},
    {0x52, "V-(Dos/v)"},
    {0x53, "Backspace"},
    {0x54, "\\"},
    {0x55, "F5"},
    {0x56, "Enter"},
    {0x57, "Space Bar"},
    {0x58, "Insert"},
    {0x59, "F12"},
    {0x5A, "(8)"},
    {0x5B, "(5)"},
    {0x5C, "(2)"},
    {0x5D, "(0)"},
    {0x5E, "(/)"},
    {0x5F, "Right"},
    {0x60, "Delete"},
    {0x61, "F11"},
    {0x62, "(7)"},
    {0x63, "(4)"},
    {0x64, "(1)"},
    {0x65, "NA"},
    {0x66, "Num Lock"},
    {0x67, "Down"},
    {0x68, "Pageup"},
    {0x69, "Pagedown"},
    {0x6A, "(9)"},
    {0x6B, "(6)"},
    {0x6C, "(3)"},
    {0x6D, "(.)"},
    {0x6E, "(*)"},
    {0x6F, "(-)"},
    {0x70, "Home"},
    {0x71, "End"},
    {0x72, "(+)"},
    {0x73, "NA"},
    {0x74, "(Enter)"},
    {0x75, "Up"},
    {0x76, "Pause/Break"},
    {0x77, "Left"},
    {0x78, "NA"},
    {0x79, "Scroll Lock"},
    {0x7A, "PrtScr"},
    {0x7B, "NA"},
    {0x7C, "NA"},
    {0x7D, "L Alt"},
    {0x7F, "R Alt"},
    {0x83, "L Shift"},
    {0x86, "R Shift"},
    {0x87, "Profile"},
    {0x88, "L Ctrl"},
    {0x8E, "R Ctrl"},
    {0x8F, "Mute"},
    {0x9A, "App"},
    {0x9B, "DPad NE"},
    {0x9C, "Win"},
    {0x9D, "DPad SE"},
    {0x9E, "DPad SW"},
    {0x9F, "DPad NW"},
    {kNameLeftButton, "Left Button"},
    {kNameRightButton, "Right Button"},
    {kNameMiddleButton, "Middle Button"},
    {0xF4, "Left Windows"},
    {0xF5, "Right Windows"},
    {kNameForwardButton, "Forward"},
    {kNameBackButton, "Backward"},
};

// Writes each listed name at its code's slot and leaves every other slot as an empty view. If a
// code were listed twice, the later name would win. Because every slot from 0 to 255 exists, any
// byte can index the result without a range check.
constexpr std::array<std::string_view, 256> BuildNameTable() {
    std::array<std::string_view, 256> names{};
    for (const NamedCode& n : kNamedCodes) names[n.code] = n.name;
    return names;
}
// Built once at compile time, so lookups at run time cost a single array index.
constexpr std::array<std::string_view, 256> kNames = BuildNameTable();

}  // namespace

// A view over the static pair table, in the device's order, so it stays valid for the whole run.
std::span<const KeyPair> KeyPairTable() { return kPairs; }

// Codes reserved for the macro body's own markers are refused as key codes: the end marker, every
// mouse-button code, the pull code and the delay code. A key stored under one of them would be
// read back as that marker.
bool KeyCodeClashes(std::uint8_t code) {
    return code == kMacroCodeEnd || IsMacroButtonCode(code) || code == kMacroCodePull || code == kMacroCodeDelay;
}

// Scans all 134 pairs without stopping at the first match, so the last pair with this virtual key
// decides the code. For example, kVkTab (0x09) appears only once, at 0x13, so it gives 0x13.
// Virtual key 0 fills many empty rows and ends on 0x9E.
std::uint8_t KeyCodeFromVirtualKey(std::uint32_t virtualKey) {
    std::uint8_t code = 0;
    for (const KeyPair& pair : kPairs)
        if (pair.virtualKey == virtualKey) code = pair.code;
    // Both "no pair matched" and "matched a reserved code" come back as 0, so a caller cannot tell
    // the two cases apart.
    return KeyCodeClashes(code) ? 0 : code;
}

// Masking to the low byte keeps the index inside the 256-entry table for any 32-bit input. For
// example, 0x113 is read as 0x13 and names "TAB".
std::string_view KeyDisplayName(std::uint32_t code) { return kNames[code & 0xFF]; }

// Macro button codes and name-table codes differ, so each button is translated to its name code
// before the lookup. For example, kMacroCodeLeftButton gives "Left Button". The delay code has no
// name here because MacroEventText builds the delay text from its value. Any other code is used as
// the name index directly.
std::string_view EventCodeName(std::uint8_t code) {
    switch (code) {
    case kMacroCodeLeftButton: return KeyDisplayName(kNameLeftButton);
    case kMacroCodeRightButton: return KeyDisplayName(kNameRightButton);
    case kMacroCodeMiddleButton: return KeyDisplayName(kNameMiddleButton);
    case kMacroCodeBackButton: return KeyDisplayName(kNameBackButton);
    case kMacroCodeForwardButton: return KeyDisplayName(kNameForwardButton);
    case kMacroCodeDelay: return {};
    default: return KeyDisplayName(code);
    }
}

// A key or button event shows only its name. A delay is written as prefix, value, a space, then
// unit, with nothing added between the prefix and the number. For example, prefix "Delay ", value
// 50 and unit "ms" give "Delay 50 ms".
std::string MacroEventText(const MacroEvent& event, std::string_view delayPrefix, std::string_view delayUnit) {
    if (event.code != kMacroCodeDelay) return std::string(EventCodeName(event.code));
    std::string text(delayPrefix);
    text += std::to_string(event.value);
    text += ' ';
    text += delayUnit;
    return text;
}

// The delay check comes first because a delay's value is a duration, not a press flag. For any
// other event, an odd value is a press and an even value is a release. For example, value 3 gives
// Press and value 2 gives Release.
MacroEventKind KindOf(const MacroEvent& event) {
    if (event.code == kMacroCodeDelay) return MacroEventKind::Delay;
    return (event.value & 1) != 0 ? MacroEventKind::Press : MacroEventKind::Release;
}

}  // namespace macro
