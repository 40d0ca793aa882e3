/*
 * Places skinned buttons from the layout and routes their clicks. PlaceImageButton and
 * PlacePngButton create or move a control through the skin helpers and give it its state pictures.
 * CommandTable maps each control to a handler, then finds that control again by the window handle
 * a command arrives with.
 */
#include "mainwindow/placing.h"

#include "controls/bitmap_btn.h"
#include "controls/bitmap_btn2.h"

namespace mainwindow {

skin::LayoutItem PlaceImageButton(QWidget* parent, controls::CBitmapBtn*& button, std::string_view section,
                                  std::string_view key, const skin::ScreenTiles& pictures, bool captioned) {
    const skin::LayoutItem item = skin::PlaceControl(parent, button, section, key,
                                                     [](QWidget* p) { return new controls::CBitmapBtn(p); });
    // When placing gave no button, the item is returned without state images or caption.
    if (!button) return item;
    button->SetStateImages(pictures, skin::ToQRect(item.rect));
    if (captioned) button->SetCaption(QString::fromStdString(item.text));
    return item;
}

skin::LayoutItem PlacePngButton(QWidget* parent, controls::CPngListBtn*& button, std::string_view section,
                                std::string_view key) {
    return skin::PlacePictureButton(
        parent, button, section, key, [](QWidget* p) { return new controls::CPngListBtn(p); },
        [](controls::CPngListBtn* b) -> skin::StateImages& { return b->StatePictures(); });
}

void CommandTable::Set(const QWidget* control, Handler handler) {
    if (control) handlers_[control] = std::move(handler);
}

bool CommandTable::Dispatch(controls::HWND from, std::uint32_t code, bool menuWasOpen) const {
    // A zero handle matches no control. A control that is not a CBitmapBtn keeps handle 0, so only
    // image buttons are found here.
    if (from == 0) return false;
    for (const auto& [control, handler] : handlers_) {
        controls::HWND handle = 0;
        if (const auto* b = qobject_cast<const controls::CBitmapBtn*>(control)) handle = b->Handle();
        if (handle == from) {
            handler(code, menuWasOpen);
            return true;
        }
    }
    return false;
}

}  // namespace mainwindow
