#include "platform/focus/focus_watcher.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

#include <QSocketNotifier>
#include <cstdlib>
#include <string>

#include "platform/log/log.h"

namespace platform {

namespace {

// A window can be destroyed between the event that names it and the
// questions asked about it; Xlib's default handler would end the program.
// Such errors are expected and only shown with debugging on.
int IgnoreXError(Display*, XErrorEvent* e) {
    if (log::DebugEnabled())
        log::Debug("focus: X error " + std::to_string(e->error_code) + " on request " +
                   std::to_string(e->request_code) + "\n");
    return 0;
}

}  // namespace

struct FocusWatcher::X {
    Display* display = nullptr;
    Window root = 0;
    Atom activeWindow = 0;
    Atom wmPid = 0;
    bool haveXRes = false;

    ~X() {
        if (display != nullptr) XCloseDisplay(display);
    }

    // One 32-bit property value of `window`, as XGetWindowProperty hands
    // format 32 out (in longs).
    bool CardinalProperty(Window window, Atom property, Atom type, unsigned long& value) const {
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const int status = XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format,
                                              &count, &after, &data);
        const bool ok = status == Success && data != nullptr && format == 32 && count == 1;
        if (ok) value = *reinterpret_cast<unsigned long*>(data);
        if (data != nullptr) XFree(data);
        return ok;
    }

    Window Active() const {
        unsigned long w = 0;
        return CardinalProperty(root, activeWindow, XA_WINDOW, w) ? static_cast<Window>(w) : 0;
    }

    int PidFromServer(Window window) const {
        if (!haveXRes) return 0;
        XResClientIdSpec query{};
        query.client = window;
        query.mask = XRES_CLIENT_ID_PID_MASK;
        long count = 0;
        XResClientIdValue* values = nullptr;
        if (XResQueryClientIds(display, 1, &query, &count, &values) != Success) return 0;
        int pid = 0;
        for (long i = 0; i < count && pid <= 0; ++i)
            if (values[i].spec.mask & XRES_CLIENT_ID_PID_MASK) pid = static_cast<int>(XResGetClientPid(&values[i]));
        XResClientIdsDestroy(count, values);
        return pid > 0 ? pid : 0;
    }

    int Pid(Window window) const {
        if (window == 0) return 0;
        if (const int pid = PidFromServer(window); pid > 0) return pid;
        unsigned long pid = 0;
        return CardinalProperty(window, wmPid, XA_CARDINAL, pid) ? static_cast<int>(pid) : 0;
    }
};

FocusWatcher::FocusWatcher(QObject* parent) : QObject(parent) {}

FocusWatcher::~FocusWatcher() {
    delete notifier_;
    notifier_ = nullptr;
}

bool FocusWatcher::Watching() const { return x_ != nullptr; }

bool FocusWatcher::Start() {
    if (x_) return true;
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        log::Warning("focus: no X display (DISPLAY is not set); profiles do not follow programs");
        return false;
    }
    auto x = std::make_unique<X>();
    x->display = XOpenDisplay(name);
    if (x->display == nullptr) {
        log::Warning(std::string("focus: cannot open the X display ") + name + "; profiles do not follow programs");
        return false;
    }
    XSetErrorHandler(IgnoreXError);
    x->root = DefaultRootWindow(x->display);
    x->activeWindow = XInternAtom(x->display, "_NET_ACTIVE_WINDOW", False);
    x->wmPid = XInternAtom(x->display, "_NET_WM_PID", False);
    int event = 0, error = 0, major = 0, minor = 0;
    // Client ids (and their pids) came with version 1.2 of the extension.
    x->haveXRes = XResQueryExtension(x->display, &event, &error) &&
                  XResQueryVersion(x->display, &major, &minor) && (major > 1 || (major == 1 && minor >= 2));
    if (!x->haveXRes)
        log::Warning("focus: the X server cannot tell the process of a window (no X-Resource 1.2); "
                     "only programs that set _NET_WM_PID switch the profile");
    XSelectInput(x->display, x->root, PropertyChangeMask);
    XFlush(x->display);
    x_ = std::move(x);
    notifier_ = new QSocketNotifier(ConnectionNumber(x_->display), QSocketNotifier::Read);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    Report();
    OnReadable();
    return true;
}

void FocusWatcher::Refresh() {
    if (x_) Report();
}

void FocusWatcher::OnReadable() {
    // A burst of focus changes arrives as several events; only the window
    // focused after the last one matters.
    // Asking about the window reads the socket too and may queue events the
    // notifier will not announce again, so the queue is drained until empty.
    for (;;) {
        bool changed = false;
        while (XPending(x_->display) > 0) {
            XEvent event;
            XNextEvent(x_->display, &event);
            if (event.type == PropertyNotify && event.xproperty.window == x_->root &&
                event.xproperty.atom == x_->activeWindow)
                changed = true;
        }
        if (!changed) return;
        Report();
    }
}

void FocusWatcher::Report() {
    const int pid = x_->Pid(x_->Active());
    if (handler_) handler_(pid);
}

}  // namespace platform
