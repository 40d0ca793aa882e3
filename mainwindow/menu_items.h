#pragma once
// The item numbers of the main window's drop-down menus. A menu's choice
// reaches the window with the item number in the high word of its value;
// the window tells the menus apart by these ranges alone, so every menu of
// the window takes its numbers from here.
namespace mainwindow::menu_items {

// The sensitivity value menu of the performance page: one item per value.
inline constexpr int kLevelValueFirst = 0;
inline constexpr int kLevelValueLast = 7;
// The buttons page's function menu, rows of its first level.
inline constexpr int kFunctionRowFirst = 8;
inline constexpr int kFunctionRowLast = 15;
// The profile menu: 16 + slot.
inline constexpr int kProfileFirst = 16;
inline constexpr int kProfileLast = 47;
// The profile edit menu.
inline constexpr int kProfileEditFirst = 48;
inline constexpr int kProfileEditLast = 63;
inline constexpr int kRenameProfile = 48;
inline constexpr int kImportProfile = 49;
inline constexpr int kExportProfile = 50;
inline constexpr int kProfilePrograms = 51;
// The lighting page's light type menu.
inline constexpr int kLightTypeFirst = 64;
inline constexpr int kLightTypeLast = 79;
// The function menu's entries (function codes, 160 and above) and anything
// else from 80 on.
inline constexpr int kFunctionFirst = 80;

}  // namespace mainwindow::menu_items
