// hid: the resident device service. It needs no display: a core
// application with a hidden message window and, when a session bus and a
// notification host exist, a tray icon.
#include <QCoreApplication>

#include "service/window/hid_app.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hid"));
    service::CHidApp hidApp;
    return hidApp.Run();
}
