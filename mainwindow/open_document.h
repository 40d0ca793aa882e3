#pragma once
// Opens a document with the program the desktop has for its type, and says
// when nothing opened it.
#include <QObject>
#include <QString>

#include <functional>

namespace mainwindow {

// Starts opening `path`: through xdg-open where it is installed, because its
// exit status tells whether a program took the file (Qt's desktop services
// only say whether the opener started); else through Qt's desktop services. `failed` runs at most once,
// with the reason, when the file was not opened; `finished` runs at the end
// either way. Both run in `owner`'s thread, never after `owner` is gone.
void OpenDocument(QObject* owner, const QString& path, std::function<void(const QString& reason)> failed,
                  std::function<void()> finished = {});

}  // namespace mainwindow
