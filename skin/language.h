#pragma once
// The current layout file and the language table. Plain C++ (no Qt): the
// device service reads its tray menu texts through the same table.
//
// Every window reads its pictures, rectangles and texts from the current
// layout file, one value at a time and very often. Values come from a parsed
// copy of the file that is kept until SetLayoutFile names a file again or
// the file changes on disk (size or modification time, looked at again at
// most every 100 ms of the platform clock), so an edit of the file shows in
// every lookup made after a language switch and in every later paint. All
// functions are safe to call from any thread.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "skin/layout_entry.h"

namespace skin {

// ---- The current layout file -----------------------------------------------

// Makes `path` (a full path) the current layout file. Naming the same path
// again still drops the parsed copy, so the next lookup reads the file anew.
void SetLayoutFile(std::string path);
// The current layout file ("" until one is set).
std::string CurrentLayoutFile();

// One value of `file` (section and key matched case-insensitively, value
// trimmed, at most 4095 UTF-16 units); `def` when the file, section or key is
// missing.
std::string ReadLayoutValue(const std::string& file, std::string_view section,
                            std::string_view key, std::string_view def = {});
// ReadLayoutValue of the current layout file.
std::string LayoutValue(std::string_view section, std::string_view key, std::string_view def = {});

// The keys of a section of the current layout file, in file order.
std::vector<std::string> LayoutKeys(std::string_view section);

// An entry of the current layout file, parsed (a missing entry parses as the
// empty string: zero rectangle, empty label and text, no flag).
LayoutItem ReadLayoutItem(std::string_view section, std::string_view key);
LayoutBox ReadLayoutBox(std::string_view section, std::string_view key);

// The skin font face: "GLOBAL"/"FONT" of the current layout file, or
// kDefaultFontFace when the key is missing.
inline constexpr std::string_view kDefaultFontFace = "Microsoft JhengHei";
std::string LayoutFontFace();

// ---- Languages ---------------------------------------------------------------

// The layout file of a language id, relative to the program folder:
// 1 "Lan/skin_En.ini", 2 "Lan/skin_Cz.ini", any other id "Lan/skin_Cs.ini".
std::string_view LayoutFileName(int languageId);
// The full path of that file in the program folder (resolved
// case-insensitively).
std::string LayoutFilePath(int languageId);
// Makes the layout file of `languageId` the current layout file.
void SelectLayoutLanguage(int languageId);

// The preference dialog's language menu: items 128, 129, 130 select ids 0, 1
// and 2.
inline constexpr int kFirstLanguageItem = 128;

// ---- Function texts ----------------------------------------------------------

// The [FUNC_STRING] key of a number: upper-case hexadecimal without prefix
// or leading zeros (10 "A", 255 "FF", 4096 "1000").
std::string FunctionTextKey(std::uint32_t number);
// The display text of a numbered item from the current layout file; empty
// when the key is missing.
std::string LookupFunctionText(std::uint32_t number);

// ---- Texts with places -------------------------------------------------------

// `format` with each place %1 ... %9 replaced by the value of that number, all
// in one pass, so that a value holding "%1" (a profile name) stays as it is.
// A place without a value, and every other '%', stay as they are.
std::string FillPlaces(std::string_view format, std::initializer_list<std::string_view> values);

}  // namespace skin
