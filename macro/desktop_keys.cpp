/*
 * Turns the key number a desktop keymap gives a window into the virtual key and extended flag that
 * the macro recorder stores. It subtracts the keymap offset of 8 to get the evdev number, then
 * searches a fixed table for it. Numbers below the offset, and evdev numbers missing from the
 * table (such as 84, 85 or 112 to 118), give a default DesktopKey with virtual key 0. The table
 * holds one row for each evdev number, so the first match is the only match.
 */
#include "macro/desktop_keys.h"

#include <array>

namespace macro {
namespace {

// One row of the table: two rows can share a virtual key and differ only in extended, as evdev 28
// and 96 both do.
struct Entry {
    std::uint16_t evdev;
    std::uint8_t virtualKey;
    bool extended;
};

// evdev key numbers (linux/input-event-codes.h) and their virtual keys.
constexpr std::array<Entry, 105> kKeys = {{
    {1, 0x1B, false},   {2, 0x31, false},   {3, 0x32, false},   {4, 0x33, false},   {5, 0x34, false},
    {6, 0x35, false},   {7, 0x36, false},   {8, 0x37, false},   {9, 0x38, false},   {10, 0x39, false},
    {11, 0x30, false},  {12, 0xBD, false},  {13, 0xBB, false},  {14, 0x08, false},  {15, 0x09, false},
    {16, 0x51, false},  {17, 0x57, false},  {18, 0x45, false},  {19, 0x52, false},  {20, 0x54, false},
    {21, 0x59, false},  {22, 0x55, false},  {23, 0x49, false},  {24, 0x4F, false},  {25, 0x50, false},
    {26, 0xDB, false},  {27, 0xDD, false},  {28, 0x0D, false},  {29, 0xA2, false},  {30, 0x41, false},
    {31, 0x53, false},  {32, 0x44, false},  {33, 0x46, false},  {34, 0x47, false},  {35, 0x48, false},
    {36, 0x4A, false},  {37, 0x4B, false},  {38, 0x4C, false},  {39, 0xBA, false},  {40, 0xDE, false},
    {41, 0xC0, false},  {42, 0xA0, false},  {43, 0xDC, false},  {44, 0x5A, false},  {45, 0x58, false},
    {46, 0x43, false},  {47, 0x56, false},  {48, 0x42, false},  {49, 0x4E, false},  {50, 0x4D, false},
    {51, 0xBC, false},  {52, 0xBE, false},  {53, 0xBF, false},  {54, 0xA1, false},  {55, 0x6A, false},
    {56, 0xA4, false},  {57, 0x20, false},  {58, 0x14, false},  {59, 0x70, false},  {60, 0x71, false},
    {61, 0x72, false},  {62, 0x73, false},  {63, 0x74, false},  {64, 0x75, false},  {65, 0x76, false},
    {66, 0x77, false},  {67, 0x78, false},  {68, 0x79, false},  {69, 0x90, false},  {70, 0x91, false},
    {71, 0x67, false},  {72, 0x68, false},  {73, 0x69, false},  {74, 0x6D, false},  {75, 0x64, false},
    {76, 0x65, false},  {77, 0x66, false},  {78, 0x6B, false},  {79, 0x61, false},  {80, 0x62, false},
    {81, 0x63, false},  {82, 0x60, false},  {83, 0x6E, false},  {86, 0xE2, false},  {87, 0x7A, false},
    {88, 0x7B, false},  {96, 0x0D, true},   {97, 0xA3, true},   {98, 0x6F, true},   {99, 0x2C, true},
    {100, 0xA5, true},  {102, 0x24, true},  {103, 0x26, true},  {104, 0x21, true},  {105, 0x25, true},
    {106, 0x27, true},  {107, 0x23, true},  {108, 0x28, true},  {109, 0x22, true},  {110, 0x2D, true},
    {111, 0x2E, true},  {119, 0x13, false}, {125, 0x5B, true},  {126, 0x5C, true},  {127, 0x5D, true},
}};

// Keymap numbers are the evdev numbers moved up by 8.
constexpr std::uint32_t kKeymapOffset = 8;

}  // namespace

// For example, keymap code 38 gives evdev 30, whose row holds virtual key 0x41 with extended
// false.
DesktopKey DesktopKeyFromKeymapCode(std::uint32_t keymapCode) {
    // Without this check, the unsigned subtraction below would wrap to a huge evdev number; the
    // lookup would still fail, but the early return makes the rule plain.
    if (keymapCode < kKeymapOffset) return {};
    const std::uint32_t evdev = keymapCode - kKeymapOffset;
    // A linear search over the table's 105 rows; the table is not sorted in a way the code relies
    // on.
    for (const Entry& e : kKeys)
        if (e.evdev == evdev) return {e.virtualKey, e.extended};
    return {};
}

}  // namespace macro
