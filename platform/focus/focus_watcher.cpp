#include "platform/focus/focus_watcher.h"

#include <sys/epoll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/log/log.h"
#include "platform/loop/event_loop.h"
#include "platform/xcb/xcb_library.h"

namespace platform {

namespace {

// A window can be destroyed between the event that names it and the
// questions asked about it; such errors are expected and only shown with
// debugging on.
void ReportXError(const xcb_generic_error_t* e) {
    if (log::DebugEnabled())
        log::Debug("focus: X error " + std::to_string(e->error_code) + " on request " +
                   std::to_string(e->major_code) + "\n");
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
    const xcb::Library* lib = nullptr;
    // Null when the server cannot tell a window's process.
    const xcb::ResLibrary* res = nullptr;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t activeWindow = 0;
    xcb_atom_t wmPid = 0;

    ~X() {
        if (c != nullptr) lib->xcb_disconnect(c);
    }

    // The connection broke (the server ended); every later call fails.
    bool Lost() const { return lib->xcb_connection_has_error(c) != 0; }

    xcb_intern_atom_cookie_t Intern(std::string_view name) const {
        return lib->xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data());
    }
    xcb_atom_t Atom(xcb_intern_atom_cookie_t cookie) const {
        xcb_intern_atom_reply_t* reply = lib->xcb_intern_atom_reply(c, cookie, nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : 0;
        std::free(reply);
        return atom;
    }

    // One 32-bit property value of `window`.
    bool CardinalProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint32_t& value) const {
        xcb_generic_error_t* error = nullptr;
        xcb_get_property_reply_t* reply =
            lib->xcb_get_property_reply(c, lib->xcb_get_property(c, 0, window, property, type, 0, 1), &error);
        if (error != nullptr) ReportXError(error);
        const bool ok = reply != nullptr && reply->format == 32 && lib->xcb_get_property_value_length(reply) == 4;
        if (ok) value = *static_cast<const std::uint32_t*>(lib->xcb_get_property_value(reply));
        std::free(reply);
        std::free(error);
        return ok;
    }

    xcb_window_t Active() const {
        std::uint32_t w = 0;
        return CardinalProperty(root, activeWindow, XCB_ATOM_WINDOW, w) ? w : 0;
    }

    // Whether the server's X-Resource extension tells client pids (version
    // 1.2 and later).
    bool ServerTellsPids() const {
        if (res == nullptr) return false;
        // Requests of an extension the server lacks would close the
        // connection: its presence is asked first.
        const xcb_query_extension_reply_t* ext = lib->xcb_get_extension_data(c, res->xcb_res_id);
        if (ext == nullptr || !ext->present) return false;
        xcb_res_query_version_reply_t* version =
            res->xcb_res_query_version_reply(c, res->xcb_res_query_version(c, 1, 2), nullptr);
        const bool ok = version != nullptr && (version->server_major > 1 ||
                                               (version->server_major == 1 && version->server_minor >= 2));
        std::free(version);
        return ok;
    }

    int PidFromServer(xcb_window_t window) const {
        if (res == nullptr) return 0;
        xcb_res_client_id_spec_t query{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        xcb_generic_error_t* error = nullptr;
        xcb_res_query_client_ids_reply_t* reply =
            res->xcb_res_query_client_ids_reply(c, res->xcb_res_query_client_ids(c, 1, &query), &error);
        if (error != nullptr) ReportXError(error);
        std::free(error);
        if (reply == nullptr) return 0;
        int pid = 0;
        for (auto it = res->xcb_res_query_client_ids_ids_iterator(reply); it.rem > 0 && pid <= 0;
             res->xcb_res_client_id_value_next(&it))
            if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                res->xcb_res_client_id_value_value_length(it.data) >= 1)
                pid = static_cast<int>(*res->xcb_res_client_id_value_value(it.data));
        std::free(reply);
        return pid > 0 ? pid : 0;
    }

    int Pid(xcb_window_t window) const {
        if (window == 0) return 0;
        if (const int pid = PidFromServer(window); pid > 0) return pid;
        std::uint32_t pid = 0;
        return CardinalProperty(window, wmPid, XCB_ATOM_CARDINAL, pid) ? static_cast<int>(pid) : 0;
    }
};

FocusWatcher::FocusWatcher(EventLoop& loop)
    : loop_(loop), retry_(std::make_unique<Timer>(loop, [this] { RetryAfterSocket(); })) {}

FocusWatcher::~FocusWatcher() {
    Disconnect();
    folderNotifier_.reset();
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
        folderNotifier_ = std::make_unique<FdWatch>(loop_, inotify_, EPOLLIN,
                                                    [this](std::uint32_t) { OnSocketFolderChanged(); });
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
    if (--retriesLeft_ > 0) retry_->Start(std::chrono::milliseconds(kRetryIntervalMs));
}

void FocusWatcher::Disconnect() {
    notifier_.reset();
    x_.reset();
}

bool FocusWatcher::Connect() {
    if (x_) return true;
    const xcb::Library* lib = xcb::Library::Get();
    if (lib == nullptr) return false;
    auto x = std::make_unique<X>();
    x->lib = lib;
    x->c = lib->Connect(name_, &x->root);
    if (x->c == nullptr) {
        log::Debug("focus: " + name_ + " refused the connection\n");
        return false;
    }
    // Both names are asked before either answer is awaited: one round trip.
    const auto active = x->Intern("_NET_ACTIVE_WINDOW");
    const auto wmPid = x->Intern("_NET_WM_PID");
    x->activeWindow = x->Atom(active);
    x->wmPid = x->Atom(wmPid);
    x->res = xcb::ResLibrary::Get();
    if (!x->ServerTellsPids()) {
        x->res = nullptr;
        log::Warning("focus: the X server cannot tell the process of a window (no X-Resource 1.2); "
                     "only programs that set _NET_WM_PID switch the profile");
    }
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    lib->xcb_change_window_attributes(x->c, x->root, XCB_CW_EVENT_MASK, &events);
    lib->xcb_flush(x->c);
    if (x->Lost()) return false;
    x_ = std::move(x);
    ++connections_;
    log::Debug("focus: watching " + name_ + " (connection " + std::to_string(connections_) + ")\n");
    // Watching now: the socket folder is of no more interest.
    folderNotifier_.reset();
    if (inotify_ >= 0) ::close(inotify_);
    inotify_ = -1;
    notifier_ = std::make_unique<FdWatch>(loop_, lib->xcb_get_file_descriptor(x_->c), EPOLLIN,
                                          [this](std::uint32_t) { OnReadable(); });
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
        while (xcb_generic_event_t* event = x_->lib->xcb_poll_for_event(x_->c)) {
            const auto type = event->response_type & 0x7f;
            if (type == 0) {
                ReportXError(reinterpret_cast<const xcb_generic_error_t*>(event));
            } else if (type == XCB_PROPERTY_NOTIFY) {
                const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (e->window == x_->root && e->atom == x_->activeWindow) changed = true;
            }
            std::free(event);
        }
        if (x_->Lost()) {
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
            retry_->Start(std::chrono::milliseconds(kRetryIntervalMs));
            return;
        }
        if (!changed) return;
        Report();
    }
}

void FocusWatcher::Report() {
    const xcb_window_t window = x_->Active();
    const int pid = x_->Pid(window);
    if (x_->Lost()) {
        OnReadable();
        return;
    }
    if (log::DebugEnabled())
        log::Debug("focus: window " + std::to_string(window) + " of pid " + std::to_string(pid) + " is active\n");
    if (handler_) handler_(pid);
}

}  // namespace platform
