#include "mainwindow/placing.h"

#include "controls/bitmap_btn.h"

namespace mainwindow {

skin::LayoutItem PlaceImageButton(QWidget* parent, controls::CBitmapBtn*& button, std::string_view section,
                                  std::string_view key, const skin::ScreenTiles& pictures, bool captioned) {
    const skin::LayoutItem item = skin::PlaceControl(parent, button, section, key,
                                                     [](QWidget* p) { return new controls::CBitmapBtn(p); });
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

}  // namespace mainwindow
