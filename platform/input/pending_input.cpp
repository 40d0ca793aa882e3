#include "platform/input/pending_input.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace platform {

void DeliverPendingInput() {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>()) {
            if (xcb_connection_t* connection = x11->connection()) {
                // The reply comes after every event the server sent before it.
                std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
            }
        }
    }
    QCoreApplication::processEvents();
    // Called from a posted event, the event loop may not take the other
    // posted events (glib does not re-enter the source being dispatched).
    QCoreApplication::sendPostedEvents();
}

}  // namespace platform
