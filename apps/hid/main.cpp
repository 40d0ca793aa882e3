// hid: the resident device service. It needs no display and no toolkit: an
// event loop with a hidden message window and, when a session bus and a
// notification host exist, a tray icon.
#include "platform/loop/event_loop.h"
#include "service/window/hid_app.h"

int main() {
    platform::EventLoop loop;
    service::CHidApp hidApp(loop);
    return hidApp.Run();
}
