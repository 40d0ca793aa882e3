#pragma once
// The few pictures the controls name by number rather than by a layout
// entry: the drop-down menu's scrollbar skin (215), its submenu arrow (216),
// the row icons that menus' owners give by id and the colour picker's cursor
// (225). They are delivered beside the program as "skins/Res/<id>.bmp", a
// cursor as "skins/Res/<id>.png" (the folder is found case-insensitively,
// like every skin path).
#include <QCursor>
#include <QImage>
#include <QString>

#include <optional>

namespace controls {

inline constexpr int kScrollBarSkinBitmap = 215;
inline constexpr int kSubmenuArrowBitmap = 216;
inline constexpr int kPickerCursor = 225;

// The picture of resource bitmap `id`, or a null image when there is none.
QImage ResourceBitmap(int id);
// The cursor of resource `id`, its hot spot in the centre of its picture;
// nothing when the picture is missing or cannot be decoded (the log says
// which file).
std::optional<QCursor> ResourceCursor(int id);

// The folder the pictures are read from (default: "skins/Res/" in the program
// folder). Tests and the gallery may point it elsewhere.
void SetResourceFolder(const QString& folder);
QString ResourceFolder();

}  // namespace controls
