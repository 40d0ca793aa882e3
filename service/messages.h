#pragma once
// What the two programs say to each other: the titles they find each other
// by, their single-instance names and the numbered messages that pass
// between them. Both programs include this header, so the compiler keeps the
// two sides in agreement. No data travels in these messages: the settings
// files carry it, written completely before a message is sent.
#include <cstdint>

#include "platform/messaging/message_ids.h"

namespace messages {

// Window titles.
inline constexpr const char* kGamingTitle = "Talvex Fennimo";
inline constexpr const char* kServiceTitle = "Talvex_Fennimo_Hid";
inline constexpr const char* kOsdTitle = "OSDMain";  // the on-screen display, only asked to close

// Single-instance names: one of each program per user.
inline constexpr const char* kGamingInstance = "Talvex Fennimo";
inline constexpr const char* kServiceInstance = "Talvex_Fennimo_Hid";

// Gaming -> hid, sent and waited for; the service re-reads the files.
inline constexpr std::uint32_t kApply = msg::WM_USER + 255;         // 1279
inline constexpr std::uint32_t kResetProfile = msg::WM_USER + 257;  // 1281

// What the apply handler returns: the mouse took the settings. Any other
// result means they are in the files but not in the mouse (no mouse, or a
// transfer failed).
inline constexpr std::intptr_t kApplied = 1;

// The command line -> hid, sent: is the mouse there? hid answers from its
// last exchange with the mouse (the read-back at start or after a device
// change, or the last apply).
inline constexpr std::uint32_t kQueryMouse = msg::WM_USER + 321;  // 1345
inline constexpr std::intptr_t kMouseAbsent = 1;
inline constexpr std::intptr_t kMousePresent = 2;

// The command line -> Gaming, sent: does the window hold edits that were
// not applied? The command line changes the files only when it does not,
// and then posts kReload, after which the window shows the new files.
inline constexpr std::uint32_t kQueryUnappliedEdits = msg::WM_USER + 320;  // 1344
inline constexpr std::intptr_t kNoUnappliedEdits = 1;
inline constexpr std::intptr_t kHasUnappliedEdits = 2;

// hid -> Gaming, posted.
inline constexpr std::uint32_t kReload = msg::WM_USER + 261;        // 1285: the files changed
inline constexpr std::uint32_t kLevelChanged = msg::WM_USER + 262;  // 1286: wParam slot, lParam level
inline constexpr std::uint32_t kDeviceGone = msg::WM_USER + 1301;   // 2325 with one of the words below
inline constexpr std::uintptr_t kDeviceGoneWord = 2327;             // what the service sends
inline constexpr std::uintptr_t kDeviceGoneOtherWord = 2326;        // also accepted by Gaming
// WM_COMMAND with this wParam: the service is ending.
inline constexpr std::uintptr_t kServiceEnding = 0xFFFFFFFFu;

}  // namespace messages
