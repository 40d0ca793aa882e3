#pragma once
// Placing the main window's skinned controls from the current layout file:
// made on the first build, moved on later ones, cut from a page's pictures.
#include <string_view>

#include "skin/skin.h"

class QWidget;

namespace controls {
class CBitmapBtn;
class CPngListBtn;
}  // namespace controls

namespace mainwindow {

// The image button of `section` `key` over `parent`, its four states cut
// from `pictures` at its rectangle; the caption is the entry's text when
// `captioned`.
skin::LayoutItem PlaceImageButton(QWidget* parent, controls::CBitmapBtn*& button, std::string_view section,
                                  std::string_view key, const skin::ScreenTiles& pictures, bool captioned);
// A button with its own picture files, named by its entry.
skin::LayoutItem PlacePngButton(QWidget* parent, controls::CPngListBtn*& button, std::string_view section,
                                std::string_view key);

}  // namespace mainwindow
