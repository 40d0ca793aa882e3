#pragma once
// One QApplication per test process (fonts, painting and widgets need it).
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QString>

#include <filesystem>
#include <string>

namespace skintest {

inline QApplication& EnsureApp() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "skin_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

inline QImage Filled(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Saves `image` to `path` (the format follows the file name), creating its
// folders, and returns the path as a QString.
inline QString Save(const QImage& image, const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const QString p = QString::fromStdString(path);
    image.save(p);
    return p;
}

}  // namespace skintest
