#pragma once
// The few pictures the controls name by number rather than by a layout
// entry: the drop-down menu's scrollbar skin (215), its submenu arrow (216)
// and the row icons that menus' owners give by id. They are delivered beside
// the program as "skins/Res/<id>.bmp" (the folder is found
// case-insensitively, like every skin path).
#include <QImage>
#include <QString>

namespace controls {

inline constexpr int kScrollBarSkinBitmap = 215;
inline constexpr int kSubmenuArrowBitmap = 216;

// The picture of resource bitmap `id`, or a null image when there is none.
QImage ResourceBitmap(int id);

// The folder the pictures are read from (default: "skins/Res/" in the program
// folder). Tests and the gallery may point it elsewhere.
void SetResourceFolder(const QString& folder);
QString ResourceFolder();

}  // namespace controls
