#pragma once
// Placing the main window's skinned controls from the current layout file:
// made on the first build, moved on later ones, cut from a page's pictures.
#include <functional>
#include <map>
#include <string_view>

#include "skin/skin.h"

class QWidget;

#include <QPoint>

#include "controls/control_support.h"

namespace controls {
class CBitmapBtn;
class CBtnMenu;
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

// What the window's controls do when clicked, filled where each control is
// placed: a command is dispatched by the handle it comes with.
class CommandTable {
public:
    // `code` is the notification (click, double click); `menuWasOpen` says
    // that the click closed an open menu (a menu button then opens none).
    using Handler = std::function<void(std::uint32_t code, bool menuWasOpen)>;
    void Set(const QWidget* control, Handler handler);
    // Runs the handler of the control with window id `from`; false when no
    // control of the table has it.
    bool Dispatch(controls::HWND from, std::uint32_t code, bool menuWasOpen) const;

private:
    std::map<const QWidget*, Handler> handlers_;
};

}  // namespace mainwindow
