// Gaming: the configuration program of the mouse.
#include <QApplication>

#include "mainwindow/mzcfg_app.h"
#include "platform/fonts/font_config.h"
#include "platform/memory/memory.h"

int main(int argc, char** argv) {
    // The window's pictures are decoded on worker threads into large
    // temporary blocks.
    platform::ReturnLargeBlocksWhenFreed();
    // Meanwhile the toolkit connects to the display.
    platform::StartLoadingFontConfiguration();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Gaming"));
    // The installed desktop entry (talvex-fennimo.desktop): Wayland
    // compositors and docks match the window's app id against it.
    QGuiApplication::setDesktopFileName(QStringLiteral("talvex-fennimo"));
    mainwindow::CMzcfgApp program;
    program.InitInstance();
    program.ExitInstance();
    return 0;
}
