#pragma once
// One QApplication per test process (fonts, painting and widgets need it).
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths/paths.h"
#include "skin/skin.h"
#include "temp_folder.h"

namespace skintest {

inline QApplication& EnsureApp() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "skin_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: an application going down with the exit handlers
    // would drop the application fonts after Qt's font cache is gone.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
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

// A private program folder for the test, and a recorder in place of the
// "error" message box.
class SkinFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        ASSERT_TRUE(folder_.Ok());
        platform::SetProgramFolderForTesting(folder_.Path());
        skin::SetErrorReporter([this](const QString& text) { errors_.push_back(text); });
    }
    void TearDown() override {
        skin::SetErrorReporter(nullptr);
        skin::SetLayoutFile("");
        platform::SetProgramFolderForTesting("");
    }
    TempFolder folder_;
    std::vector<QString> errors_;
};

}  // namespace skintest
