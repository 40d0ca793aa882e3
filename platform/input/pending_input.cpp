#include "platform/input/pending_input.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// How long to wait at most for the marker; it comes back within one round
// trip unless the display is gone.
constexpr int kMarkerWaitMs = 500;

// Sees the marker come through the toolkit's event queue, and keeps it from
// the windows.
class MarkerFilter : public QAbstractNativeEventFilter {
public:
    MarkerFilter(xcb_atom_t type, std::uint32_t serial) : type_(type), serial_(serial) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->type != type_) return false;
        if (client->data.data32[0] == serial_) seen = true;
        return true;
    }

    bool seen = false;

private:
    xcb_atom_t type_;
    std::uint32_t serial_;
};

struct Marker {
    xcb_window_t window = XCB_NONE;
    xcb_atom_t type = XCB_NONE;
};

// An input-only window of this program's own and the marker's message type,
// made once per display connection.
Marker MarkerFor(xcb_connection_t* connection) {
    static xcb_connection_t* madeFor = nullptr;
    static Marker marker;
    if (madeFor == connection) return marker;
    madeFor = connection;
    marker = {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return marker;
    static constexpr char kName[] = "_FENNIMO_INPUT_MARKER";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr);
    if (!atom) return marker;
    marker.type = atom->atom;
    std::free(atom);
    marker.window = xcb_generate_id(connection);
    xcb_create_window(connection, 0, marker.window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    return marker;
}

// Sends the marker to this program's own window and handles events until it
// is back: the server queues it behind every event it sent before, and the
// toolkit's reader thread hands events over in order. A round trip alone
// would not do: the events it brings in still have to pass that thread.
void HandleEventsUpToMarker(QGuiApplication& app, xcb_connection_t* connection) {
    const Marker marker = MarkerFor(connection);
    if (marker.window == XCB_NONE) return;
    static std::uint32_t serial = 0;
    MarkerFilter filter(marker.type, ++serial);
    app.installNativeEventFilter(&filter);
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = marker.window;
    event.type = marker.type;
    event.data.data32[0] = serial;
    xcb_send_event(connection, 0, marker.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
    // The timer wakes the wait below if the marker never comes.
    QTimer wake;
    wake.start(kMarkerWaitMs);
    const QDeadlineTimer deadline(kMarkerWaitMs);
    while (!filter.seen && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    app.removeNativeEventFilter(&filter);
}

}  // namespace

void DeliverPendingInput() {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>()) {
            if (xcb_connection_t* connection = x11->connection()) HandleEventsUpToMarker(*app, connection);
        }
    }
    QCoreApplication::processEvents();
    // Called from a posted event, the event loop may not take the other
    // posted events (glib does not re-enter the source being dispatched).
    QCoreApplication::sendPostedEvents();
}

}  // namespace platform
