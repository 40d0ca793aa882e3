/*
 * Looks up the numbered resource pictures in one shared folder setting: SetResourceFolder and
 * ResourceFolder read and write g_folder under g_mutex, ResourcePath turns a file name into a path
 * from it, and ResourceBitmap and ResourceCursor load the file through the skin loader.
 */
#include "controls/resource_bitmaps.h"

#include <QDir>
#include <QPixmap>
#include <mutex>

#include "platform/log/log.h"
#include "platform/paths/paths.h"
#include "skin/skin.h"

namespace controls {

namespace {
// Every read and write of g_folder holds this lock.
std::mutex g_mutex;
QString g_folder;  // empty: "skins/Res/" of the program folder
}  // namespace

void SetResourceFolder(const QString& folder) {
    std::lock_guard lock(g_mutex);
    g_folder = folder;
}

QString ResourceFolder() {
    std::lock_guard lock(g_mutex);
    return g_folder;
}

namespace {
// An empty folder falls back to "skins/Res/" under the program path; a set folder has the name
// matched case-insensitively, so id 215 looks for "215.bmp" there.
QString ResourcePath(const std::string& name) {
    const QString folder = ResourceFolder();
    return folder.isEmpty() ? skin::ProgramPath("skins/Res/" + name)
                            : QString::fromStdString(platform::ResolvePathCaseInsensitive(folder.toStdString(), name));
}
}  // namespace

QImage ResourceBitmap(int id) {
    // Ids of zero or below name no picture and give a null image without reading any file.
    if (id <= 0) return QImage();
    QImage image;
    skin::LoadPicture(ResourcePath(std::to_string(id) + ".bmp"), image);
    return image;
}

std::optional<QCursor> ResourceCursor(int id) {
    if (id <= 0) return std::nullopt;
    const QString path = ResourcePath(std::to_string(id) + ".png");
    QImage image;
    if (!skin::LoadPicture(path, image)) {
        platform::log::Warning("no cursor picture " + path.toStdString() + "; a standard cursor stands in");
        return std::nullopt;
    }
    // The hot spot is in logical pixels, as the pixmap's ratio says.
    const QSize size = skin::PictureSize(image);
    // A picture 32 logical pixels square gets its hot spot at (16, 16).
    return QCursor(QPixmap::fromImage(image), size.width() / 2, size.height() / 2);
}

}  // namespace controls
