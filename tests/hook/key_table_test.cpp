// Kernel key codes and X buttons as the macro editor receives them.
#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include <set>

#include "platform/hook/key_table.h"

namespace {

using platform::hook::HookEvent;
using platform::hook::KeyTransition;
using platform::hook::LinuxKeyOrButtonTransition;
using platform::hook::VirtualKeyFromLinuxKey;
using platform::hook::XButtonTransition;

// Each row pairs a kernel key code with the expected virtual key and extended flag. The loop
// checks the plain lookup and also the HookEvent that KeyTransition builds for a press and for a
// release.
TEST(KeyTable, KeysGiveTheirVirtualKeyAndExtendedFlag) {
    struct Case {
        unsigned code;
        unsigned vk;
        bool extended;
    };
    const Case cases[] = {
        {KEY_A, 'A', false},        {KEY_Z, 'Z', false},         {KEY_0, '0', false},
        {KEY_9, '9', false},        {KEY_F1, 0x70, false},        {KEY_F12, 0x7B, false},
        {KEY_F24, 0x87, false},     {KEY_ESC, 0x1B, false},       {KEY_ENTER, 0x0D, false},
        {KEY_SPACE, 0x20, false},   {KEY_BACKSPACE, 0x08, false}, {KEY_TAB, 0x09, false},
        {KEY_CAPSLOCK, 0x14, false}, {KEY_GRAVE, 0xC0, false},   {KEY_SEMICOLON, 0xBA, false},
        // Left and right modifiers told apart; only the right Ctrl and Alt
        // are extended keys.
        {KEY_LEFTSHIFT, 0xA0, false}, {KEY_RIGHTSHIFT, 0xA1, false},
        {KEY_LEFTCTRL, 0xA2, false},  {KEY_RIGHTCTRL, 0xA3, true},
        {KEY_LEFTALT, 0xA4, false},   {KEY_RIGHTALT, 0xA5, true},
        {KEY_LEFTMETA, 0x5B, true},   {KEY_RIGHTMETA, 0x5C, true},
        {KEY_COMPOSE, 0x5D, true},
        // The navigation block and arrows.
        {KEY_INSERT, 0x2D, true}, {KEY_DELETE, 0x2E, true}, {KEY_HOME, 0x24, true},
        {KEY_END, 0x23, true},    {KEY_PAGEUP, 0x21, true}, {KEY_PAGEDOWN, 0x22, true},
        {KEY_LEFT, 0x25, true},   {KEY_RIGHT, 0x27, true},  {KEY_UP, 0x26, true},
        {KEY_DOWN, 0x28, true},
        // The keypad: Enter and '/' are extended, the digits are not.
        {KEY_KPENTER, 0x0D, true}, {KEY_KPSLASH, 0x6F, true}, {KEY_NUMLOCK, 0x90, true},
        {KEY_KP0, 0x60, false},    {KEY_KP9, 0x69, false},    {KEY_KPASTERISK, 0x6A, false},
        {KEY_KPMINUS, 0x6D, false}, {KEY_KPPLUS, 0x6B, false}, {KEY_KPDOT, 0x6E, false},
        {KEY_SYSRQ, 0x2C, true},   {KEY_PAUSE, 0x13, false},  {KEY_SCROLLLOCK, 0x91, false},
        {KEY_102ND, 0xE2, false},  {KEY_VOLUMEUP, 0xAF, true}, {KEY_PLAYPAUSE, 0xB3, true},
    };
    for (const Case& c : cases) {
        // Failures are tagged with the kernel code, so a wrong row in the long table can be found
        // without counting rows.
        SCOPED_TRACE(c.code);
        const auto key = VirtualKeyFromLinuxKey(c.code);
        // ASSERT rather than EXPECT ends this run before key is dereferenced when the lookup comes
        // back empty.
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->code, c.vk);
        EXPECT_EQ(key->extended, c.extended);
        // The extended flag becomes bit 0x01 of the event's third field, and a release adds 0x80.
        // For KEY_RIGHTCTRL the press is {false, 0xA3, 0x01} and the release is {false, 0xA3,
        // 0x81}; for KEY_A they are {false, 'A', 0} and {false, 'A', 0x80}.
        const std::intptr_t extended = c.extended ? 0x01 : 0;
        // Key events carry false in the first field. The button test below expects true there for
        // mouse events.
        EXPECT_EQ(KeyTransition(c.code, false), (HookEvent{false, c.vk, extended}));
        EXPECT_EQ(KeyTransition(c.code, true), (HookEvent{false, c.vk, 0x80 | extended}));
    }
}

// These codes have no entry: zero, KEY_POWER and KEY_FN, codes at and past 255, KEY_MAX and a
// value far above it. Both the lookup and KeyTransition must return an empty optional rather than
// a default key.
TEST(KeyTable, CodesWithoutAKeyGiveNothing) {
    for (const unsigned code : {0u, unsigned(KEY_POWER), unsigned(KEY_FN), 255u, 256u, unsigned(KEY_MAX), 100000u}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(VirtualKeyFromLinuxKey(code).has_value());
        EXPECT_FALSE(KeyTransition(code, false).has_value());
    }
}

TEST(KeyTable, NoTwoKeysShareAVirtualKeyAndFlag) {
    // Only the two Enter keys share a virtual key; the extended flag tells
    // them apart.
    std::set<std::pair<unsigned, bool>> seen;
    // Only codes 0 to 255 are scanned. A repeated (virtual key, flag) pair fails the insert and
    // names the second kernel code that produced it. KEY_ENTER and KEY_KPENTER both give 0x0D and
    // pass only because their flags differ.
    for (unsigned code = 0; code < 256; ++code) {
        if (const auto key = VirtualKeyFromLinuxKey(code)) {
            EXPECT_TRUE(seen.insert({key->code, key->extended}).second) << "key code " << code;
        }
    }
    // The lower bound stops the test from passing when almost no code maps at all.
    EXPECT_GT(seen.size(), 100u);
}

// Down and up results come from X server button numbers through XButtonTransition and from kernel
// codes through LinuxKeyOrButtonTransition. They are compared with one shared set of expected
// events.
TEST(KeyTable, ButtonsGiveMouseMessages) {
    struct Case {
        const char* name;
        std::optional<HookEvent> down, up;
        std::optional<HookEvent> expectedDown, expectedUp;
    };
    const HookEvent left{true, 0x201, 0}, leftUp{true, 0x202, 0};
    const HookEvent right{true, 0x204, 0}, rightUp{true, 0x205, 0};
    const HookEvent middle{true, 0x207, 0}, middleUp{true, 0x208, 0};
    // The back and forward buttons use the same two message numbers. Only the third field, 1 or 2,
    // tells them apart.
    const HookEvent back{true, 0x20B, 1}, backUp{true, 0x20C, 1};
    const HookEvent forward{true, 0x20B, 2}, forwardUp{true, 0x20C, 2};
    // The X numbering differs from the kernel's: X button 2 gives the middle events and 3 gives
    // the right. BTN_SIDE and BTN_BACK both give back, and BTN_EXTRA and BTN_FORWARD both give
    // forward.
    const Case cases[] = {
        {"X 1", XButtonTransition(1, false), XButtonTransition(1, true), left, leftUp},
        {"X 2", XButtonTransition(2, false), XButtonTransition(2, true), middle, middleUp},
        {"X 3", XButtonTransition(3, false), XButtonTransition(3, true), right, rightUp},
        {"X 8", XButtonTransition(8, false), XButtonTransition(8, true), back, backUp},
        {"X 9", XButtonTransition(9, false), XButtonTransition(9, true), forward, forwardUp},
        {"BTN_LEFT", LinuxKeyOrButtonTransition(BTN_LEFT, false), LinuxKeyOrButtonTransition(BTN_LEFT, true), left, leftUp},
        {"BTN_RIGHT", LinuxKeyOrButtonTransition(BTN_RIGHT, false), LinuxKeyOrButtonTransition(BTN_RIGHT, true), right, rightUp},
        {"BTN_MIDDLE", LinuxKeyOrButtonTransition(BTN_MIDDLE, false), LinuxKeyOrButtonTransition(BTN_MIDDLE, true), middle, middleUp},
        {"BTN_SIDE", LinuxKeyOrButtonTransition(BTN_SIDE, false), LinuxKeyOrButtonTransition(BTN_SIDE, true), back, backUp},
        {"BTN_BACK", LinuxKeyOrButtonTransition(BTN_BACK, false), LinuxKeyOrButtonTransition(BTN_BACK, true), back, backUp},
        {"BTN_EXTRA", LinuxKeyOrButtonTransition(BTN_EXTRA, false), LinuxKeyOrButtonTransition(BTN_EXTRA, true), forward, forwardUp},
        {"BTN_FORWARD", LinuxKeyOrButtonTransition(BTN_FORWARD, false), LinuxKeyOrButtonTransition(BTN_FORWARD, true), forward, forwardUp},
        {"a key through the same door", LinuxKeyOrButtonTransition(KEY_DELETE, false), LinuxKeyOrButtonTransition(KEY_DELETE, true),
         HookEvent{false, 0x2E, 0x01}, HookEvent{false, 0x2E, 0x81}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are optionals, so a transition that yields nothing fails against an expected
        // event.
        EXPECT_EQ(c.down, c.expectedDown);
        EXPECT_EQ(c.up, c.expectedUp);
    }
    // The wheel, unknown X buttons, touch and joystick buttons give nothing.
    for (const unsigned button : {0u, 4u, 5u, 6u, 7u, 10u, 255u}) EXPECT_FALSE(XButtonTransition(button, false)) << button;
    // These codes lie in the button range but have no mapping, so no mouse event may come from
    // them.
    for (const unsigned code : {unsigned(BTN_TOUCH), unsigned(BTN_TOOL_FINGER), unsigned(BTN_TRIGGER), unsigned(BTN_TASK)})
        EXPECT_FALSE(LinuxKeyOrButtonTransition(code, false)) << code;
}

}  // namespace
