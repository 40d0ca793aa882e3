// Gaming: the configuration program of the mouse.
#include <QApplication>

#include "mainwindow/mzcfg_app.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Gaming"));
    mainwindow::CMzcfgApp program;
    program.InitInstance();
    program.ExitInstance();
    return 0;
}
