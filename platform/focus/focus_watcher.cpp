#include "platform/focus/focus_watcher.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

#include <dlfcn.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "platform/log/log.h"

namespace platform {

namespace {

// Xlib and its X-Resource extension are loaded when a display is first
// watched: a service without a display (or on Wayland without XWayland)
// never maps them.
struct XLibrary {
    decltype(&::XOpenDisplay) XOpenDisplay = nullptr;
    decltype(&::XCloseDisplay) XCloseDisplay = nullptr;
    decltype(&::XSetIOErrorExitHandler) XSetIOErrorExitHandler = nullptr;
    decltype(&::XSetErrorHandler) XSetErrorHandler = nullptr;
    decltype(&::XSetIOErrorHandler) XSetIOErrorHandler = nullptr;
    decltype(&::XInternAtom) XInternAtom = nullptr;
    decltype(&::XSelectInput) XSelectInput = nullptr;
    decltype(&::XFlush) XFlush = nullptr;
    decltype(&::XPending) XPending = nullptr;
    decltype(&::XNextEvent) XNextEvent = nullptr;
    decltype(&::XGetWindowProperty) XGetWindowProperty = nullptr;
    decltype(&::XFree) XFree = nullptr;
    // From libXRes; all null when it is missing.
    decltype(&::XResQueryExtension) XResQueryExtension = nullptr;
    decltype(&::XResQueryVersion) XResQueryVersion = nullptr;
    decltype(&::XResQueryClientIds) XResQueryClientIds = nullptr;
    decltype(&::XResGetClientPid) XResGetClientPid = nullptr;
    decltype(&::XResClientIdsDestroy) XResClientIdsDestroy = nullptr;
    bool xlib = false;
    bool xres = false;

    template <typename F>
    static bool Bind(void* handle, const char* name, F& function) {
        function = reinterpret_cast<F>(::dlsym(handle, name));
        return function != nullptr;
    }

    // The loaded library, or null when Xlib cannot be loaded.
    static const XLibrary* Get() {
        static const XLibrary lib = [] {
            XLibrary l;
            void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
            if (x11 == nullptr) {
                log::Warning(std::string("focus: cannot load Xlib: ") + ::dlerror());
                return l;
            }
            l.xlib = Bind(x11, "XOpenDisplay", l.XOpenDisplay) & Bind(x11, "XCloseDisplay", l.XCloseDisplay) &
                     Bind(x11, "XSetIOErrorExitHandler", l.XSetIOErrorExitHandler) &
                     Bind(x11, "XSetErrorHandler", l.XSetErrorHandler) &
                     Bind(x11, "XSetIOErrorHandler", l.XSetIOErrorHandler) & Bind(x11, "XInternAtom", l.XInternAtom) &
                     Bind(x11, "XSelectInput", l.XSelectInput) & Bind(x11, "XFlush", l.XFlush) &
                     Bind(x11, "XPending", l.XPending) & Bind(x11, "XNextEvent", l.XNextEvent) &
                     Bind(x11, "XGetWindowProperty", l.XGetWindowProperty) & Bind(x11, "XFree", l.XFree);
            if (void* xres = ::dlopen("libXRes.so.1", RTLD_LAZY | RTLD_LOCAL))
                l.xres = Bind(xres, "XResQueryExtension", l.XResQueryExtension) &
                         Bind(xres, "XResQueryVersion", l.XResQueryVersion) &
                         Bind(xres, "XResQueryClientIds", l.XResQueryClientIds) &
                         Bind(xres, "XResGetClientPid", l.XResGetClientPid) &
                         Bind(xres, "XResClientIdsDestroy", l.XResClientIdsDestroy);
            return l;
        }();
        return lib.xlib ? &lib : nullptr;
    }
};

// A window can be destroyed between the event that names it and the
// questions asked about it; Xlib's default handler would end the program.
// Such errors are expected and only shown with debugging on.
// A broken connection (the server ended) is Xlib's "I/O error": its default
// handler says so and ends the program. The watcher's own connection has an
// exit handler that marks it lost instead; for any other connection the
// default exit handler still ends the program, as before.
int ReportIOError(Display* display) {
    log::Debug(std::string("focus: the connection to ") + DisplayString(display) + " broke\n");
    return 0;
}

int IgnoreXError(Display*, XErrorEvent* e) {
    if (log::DebugEnabled())
        log::Debug("focus: X error " + std::to_string(e->error_code) + " on request " +
                   std::to_string(e->request_code) + "\n");
    return 0;
}

// Where local X servers listen: /tmp/.X11-unix/X<number>.
constexpr const char* kSocketFolder = "/tmp/.X11-unix";

// The socket file of a local display (":1", ":1.0", "unix:1"); empty for a
// display reached over the network.
std::string LocalSocketName(const std::string& display) {
    std::string rest;
    if (display.rfind(':', 0) == 0)
        rest = display.substr(1);
    else if (display.rfind("unix:", 0) == 0)
        rest = display.substr(5);
    else
        return {};
    const std::string number = rest.substr(0, rest.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return {};
    return "X" + number;
}

// A server binds its socket a moment before it listens there, and a
// compositor takes a moment to start a new XWayland after the old one
// ended, so a connection right after either can still be refused: it is
// tried again a few times, then only the socket folder is watched.
constexpr int kRetriesAfterSocket = 10;
constexpr int kRetryIntervalMs = 200;

}  // namespace

struct FocusWatcher::X {
    const XLibrary* lib = nullptr;
    Display* display = nullptr;
    // Set by Xlib when the connection broke (the server ended); Xlib then
    // returns from the call instead of ending the program.
    bool lost = false;
    Window root = 0;
    Atom activeWindow = 0;
    Atom wmPid = 0;
    bool haveXRes = false;

    ~X() {
        if (display != nullptr) lib->XCloseDisplay(display);
    }

    // One 32-bit property value of `window`, as XGetWindowProperty hands
    // format 32 out (in longs).
    bool CardinalProperty(Window window, Atom property, Atom type, unsigned long& value) const {
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const int status = lib->XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format,
                                              &count, &after, &data);
        const bool ok = status == Success && data != nullptr && format == 32 && count == 1;
        if (ok) value = *reinterpret_cast<unsigned long*>(data);
        if (data != nullptr) lib->XFree(data);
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
        if (lib->XResQueryClientIds(display, 1, &query, &count, &values) != Success) return 0;
        int pid = 0;
        for (long i = 0; i < count && pid <= 0; ++i)
            if (values[i].spec.mask & XRES_CLIENT_ID_PID_MASK) pid = static_cast<int>(lib->XResGetClientPid(&values[i]));
        lib->XResClientIdsDestroy(count, values);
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
    Disconnect();
    delete folderNotifier_;
    if (inotify_ >= 0) ::close(inotify_);
}

bool FocusWatcher::Watching() const { return x_ != nullptr; }

bool FocusWatcher::Start() {
    if (x_ || inotify_ >= 0) return true;
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        log::Warning("focus: no X display (DISPLAY is not set); profiles do not follow programs");
        return false;
    }
    name_ = name;
    if (Connect()) return true;
    if (AwaitSocket()) {
        log::Warning("focus: no X server on " + name_ + " yet; profiles follow programs once it is there");
        return true;
    }
    log::Warning("focus: cannot open the X display " + name_ + "; profiles do not follow programs");
    return false;
}

bool FocusWatcher::AwaitSocket() {
    const std::string socket = LocalSocketName(name_);
    if (socket.empty()) return false;
    if (inotify_ < 0) {
        inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify_ < 0) return false;
        // A server that starts anew puts a new socket there (or renames one
        // into place); a stale one it replaces first goes away.
        if (::inotify_add_watch(inotify_, kSocketFolder, IN_CREATE | IN_MOVED_TO | IN_ATTRIB) < 0) {
            ::close(inotify_);
            inotify_ = -1;
            return false;
        }
        folderNotifier_ = new QSocketNotifier(inotify_, QSocketNotifier::Read);
        connect(folderNotifier_, &QSocketNotifier::activated, this, [this] { OnSocketFolderChanged(); });
    }
    log::Debug("focus: waiting for the socket of " + name_ + "\n");
    // The server may have come between the failed attempt and the watch.
    Connect();
    return true;
}

void FocusWatcher::OnSocketFolderChanged() {
    const std::string socket = LocalSocketName(name_);
    bool ours = false;
    alignas(inotify_event) char buffer[4096];
    ssize_t n;
    while ((n = ::read(inotify_, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len > 0 && socket == e->name) ours = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    if (!ours || x_) return;
    log::Debug("focus: the socket of " + name_ + " appeared\n");
    retriesLeft_ = kRetriesAfterSocket;
    RetryAfterSocket();
}

void FocusWatcher::RetryAfterSocket() {
    if (x_ || retriesLeft_ <= 0 || Connect()) return;
    if (--retriesLeft_ > 0) QTimer::singleShot(kRetryIntervalMs, this, [this] { RetryAfterSocket(); });
}

void FocusWatcher::Disconnect() {
    delete notifier_;
    notifier_ = nullptr;
    x_.reset();
}

bool FocusWatcher::Connect() {
    if (x_) return true;
    const XLibrary* lib = XLibrary::Get();
    if (lib == nullptr) return false;
    auto x = std::make_unique<X>();
    x->lib = lib;
    x->display = lib->XOpenDisplay(name_.c_str());
    if (x->display == nullptr) {
        log::Debug("focus: " + name_ + " refused the connection\n");
        return false;
    }
    lib->XSetIOErrorExitHandler(
        x->display, [](Display*, void* self) { static_cast<X*>(self)->lost = true; }, x.get());
    lib->XSetErrorHandler(IgnoreXError);
    lib->XSetIOErrorHandler(ReportIOError);
    x->root = DefaultRootWindow(x->display);
    x->activeWindow = lib->XInternAtom(x->display, "_NET_ACTIVE_WINDOW", False);
    x->wmPid = lib->XInternAtom(x->display, "_NET_WM_PID", False);
    int event = 0, error = 0, major = 0, minor = 0;
    // Client ids (and their pids) came with version 1.2 of the extension.
    x->haveXRes = lib->xres && lib->XResQueryExtension(x->display, &event, &error) &&
                  lib->XResQueryVersion(x->display, &major, &minor) && (major > 1 || (major == 1 && minor >= 2));
    if (!x->haveXRes)
        log::Warning("focus: the X server cannot tell the process of a window (no X-Resource 1.2); "
                     "only programs that set _NET_WM_PID switch the profile");
    lib->XSelectInput(x->display, x->root, PropertyChangeMask);
    lib->XFlush(x->display);
    if (x->lost) return false;
    x_ = std::move(x);
    ++connections_;
    log::Debug("focus: watching " + name_ + " (connection " + std::to_string(connections_) + ")\n");
    // Watching now: the socket folder is of no more interest.
    delete folderNotifier_;
    folderNotifier_ = nullptr;
    if (inotify_ >= 0) ::close(inotify_);
    inotify_ = -1;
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
        if (!x_) return;
        bool changed = false;
        while (!x_->lost && x_->lib->XPending(x_->display) > 0) {
            XEvent event;
            x_->lib->XNextEvent(x_->display, &event);
            if (event.type == PropertyNotify && event.xproperty.window == x_->root &&
                event.xproperty.atom == x_->activeWindow)
                changed = true;
        }
        if (x_->lost) {
            // The server ended (XWayland goes with its compositor, or
            // crashed): no window of it has the focus any more, and a new
            // server under the same name is watched once it is there.
            log::Warning("focus: lost the X display " + name_ + "; waiting for it to come back");
            Disconnect();
            if (handler_) handler_(0);
            // A compositor that starts XWayland for the next client keeps
            // its socket, so no new one appears: the connection is tried
            // again a few times right away, then on the socket's return.
            if (Connect() || !AwaitSocket()) return;
            retriesLeft_ = kRetriesAfterSocket;
            QTimer::singleShot(kRetryIntervalMs, this, [this] { RetryAfterSocket(); });
            return;
        }
        if (!changed) return;
        Report();
    }
}

void FocusWatcher::Report() {
    const int pid = x_->Pid(x_->Active());
    if (x_->lost) {
        OnReadable();
        return;
    }
    if (handler_) handler_(pid);
}

}  // namespace platform
