#include "controls/resource_bitmaps.h"

#include <QDir>
#include <mutex>

#include "platform/paths/paths.h"
#include "skin/skin.h"

namespace controls {

namespace {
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

QImage ResourceBitmap(int id) {
    if (id <= 0) return QImage();
    const std::string name = std::to_string(id) + ".bmp";
    const QString folder = ResourceFolder();
    const QString path = folder.isEmpty()
                             ? skin::ProgramPath("skins/Res/" + name)
                             : QString::fromStdString(platform::ResolvePathCaseInsensitive(
                                   folder.toStdString(), name));
    QImage image;
    skin::LoadPicture(path, image);
    return image;
}

}  // namespace controls
