#pragma once
// What every skinned control shares: the numbers of the messages the
// controls exchange with their owners, window ids for widgets and colour
// references.
#include <QColor>
#include <cstdint>

#include "platform/messaging/message_ids.h"
#include "platform/messaging/messaging.h"

class QObject;
class QWidget;

namespace controls {

using platform::HWND;
using platform::LPARAM;
using platform::WPARAM;

// ---- Message numbers -------------------------------------------------------
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_HSCROLL = 0x0114;
inline constexpr std::uint32_t WM_VSCROLL = 0x0115;
inline constexpr std::uint32_t WM_COMMAND = msg::WM_COMMAND;
inline constexpr std::uint32_t WM_CLOSE = msg::WM_CLOSE;
inline constexpr std::uint32_t WM_TIMER = msg::WM_TIMER;

inline constexpr std::uint32_t BN_CLICKED = 0;
inline constexpr std::uint32_t BN_DOUBLECLICKED = 5;

inline constexpr std::uint32_t SB_LINEUP = 0;
inline constexpr std::uint32_t SB_LINEDOWN = 1;
inline constexpr std::uint32_t SB_PAGEUP = 2;
inline constexpr std::uint32_t SB_PAGEDOWN = 3;
inline constexpr std::uint32_t SB_THUMBPOSITION = 4;
inline constexpr std::uint32_t SB_THUMBTRACK = 5;
inline constexpr std::uint32_t SB_TOP = 6;
inline constexpr std::uint32_t SB_BOTTOM = 7;
inline constexpr std::uint32_t SB_ENDSCROLL = 8;

inline constexpr std::uint32_t MK_LBUTTON = 1;
inline constexpr std::uint32_t MK_RBUTTON = 2;

// Image buttons: pressed / released (auto-repeat), pointer entered.
inline constexpr std::uint32_t kButtonPressedMsg = msg::WM_USER + 3000;   // 4024
inline constexpr std::uint32_t kButtonReleasedMsg = msg::WM_USER + 3001;  // 4025
inline constexpr std::uint32_t kButtonEnteredMsg = msg::WM_USER + 129;    // 1153
// Drop-down menu: an entry was chosen / a row was double-clicked.
inline constexpr std::uint32_t kMenuChoiceMsg = msg::WM_USER + 257;          // 1281
inline constexpr std::uint32_t kMenuDoubleClickMsg = msg::WM_USER + 20481;  // 21505
// Slider: new position.
inline constexpr std::uint32_t kSliderMsg = msg::WM_USER + 70;  // 1094
// Coloured edit field: a character was typed.
inline constexpr std::uint32_t kEditCharMsg = msg::WM_USER + 72;  // 1096
// List box: left press / double click on an item.
inline constexpr std::uint32_t kListPressMsg = msg::WM_USER + 12320;        // 13344
inline constexpr std::uint32_t kListDoubleClickMsg = msg::WM_USER + 12313;  // 13337

inline constexpr WPARAM MakeWParam(std::uint32_t low, std::uint32_t high) {
    return static_cast<WPARAM>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}
// A 32-bit message parameter as the desktop packs it: the value keeps its
// 32-bit sign when it travels in the wider LPARAM.
inline constexpr LPARAM MakeLParam32(std::uint32_t value) {
    return static_cast<LPARAM>(static_cast<std::int32_t>(value));
}
inline constexpr LPARAM MakeLParam(std::int32_t low, std::int32_t high) {
    return MakeLParam32((static_cast<std::uint32_t>(low) & 0xFFFFu) |
                        ((static_cast<std::uint32_t>(high) & 0xFFFFu) << 16));
}
inline constexpr std::uint32_t LowWord(std::uintptr_t v) { return static_cast<std::uint32_t>(v & 0xFFFFu); }
inline constexpr std::uint32_t HighWord(std::uintptr_t v) {
    return static_cast<std::uint32_t>((v >> 16) & 0xFFFFu);
}

// ---- Window ids of widgets -------------------------------------------------
// A widget that takes part in the numbered messages registers a window with
// platform::RegisterWindow and records the id on itself, so that its
// controls find the window they report to.
void SetWindowHandle(QObject* object, HWND window);
// The id recorded on `object`, 0 when none.
HWND WindowHandleOf(const QObject* object);
// The id of the nearest ancestor of `widget` (not the widget itself) that
// recorded one; 0 when none does.
HWND ParentWindowHandle(const QWidget* widget);
// Registers an anonymous window for `widget` and records its id on it.
HWND AttachWindowHandle(QWidget* widget, platform::MessageHandler handler);

// ---- Colours -----------------------------------------------------------------
// Colour references keep red in the low byte (0x00BBGGRR).
using COLORREF = std::uint32_t;
inline constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline QColor ToQColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace controls
