/*
 * Follows the compositor's active native window through the wlroots foreign-toplevel manager and
 * hands its app id and title to the handler. Start connects, binds the manager from the registry
 * and makes two roundtrips so the first window list is already in, then joins the display's socket
 * to the event loop. Wl owns the protocol objects and one Toplevel per listed window; its static
 * callbacks collect each window's state, and Done commits it and moves Wl::active. OnReadable
 * reads and dispatches events, then calls the handler only when the active window or its app id
 * differs from the last report. A lost connection stops watching and reports two empty strings.
 */
#include "platform/focus/toplevel_watcher.h"

#include <sys/epoll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>

#include "platform/log/log.h"
#include "platform/loop/event_loop.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace platform {

namespace {

// The newest version whose events are handled here.
constexpr std::uint32_t kManagerVersion = 3;

}  // namespace

// The destructor releases the window handles and the manager before the registry and the display
// they were made on.
struct ToplevelWatcher::Wl {
    // Its address is the listener data of its handle and is what active and reportedWindow hold,
    // so it must not move while the window lives.
    struct Toplevel {
        Wl* wl = nullptr;
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        std::string appId, title;
        // The state as the compositor last completed it (done), and as it
        // is being told.
        bool activated = false;
        // State only writes pendingActivated, and Done copies it, so a batch of state events takes
        // effect as one.
        bool pendingActivated = false;
    };

    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager = nullptr;
    // A std::list keeps every element's address fixed when other windows are added or removed.
    std::list<Toplevel> toplevels;
    // Points at the window whose latest Done said activated. It becomes nullptr when that window
    // deactivates or closes, and if two windows claim activation, the later Done wins.
    const Toplevel* active = nullptr;
    // What the handler was told last; a report is due when another window
    // became active or the active one changed its app id (a new title alone
    // changes no program).
    const Toplevel* reportedWindow = nullptr;
    std::string reportedAppId;
    bool reported = false;

    ~Wl() {
        for (Toplevel& t : toplevels) zwlr_foreign_toplevel_handle_v1_destroy(t.handle);
        if (manager != nullptr) zwlr_foreign_toplevel_manager_v1_destroy(manager);
        if (registry != nullptr) wl_registry_destroy(registry);
        if (display != nullptr) wl_display_disconnect(display);
    }

    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        auto* wl = static_cast<Wl*>(data);
        // Only the first manager global is bound, and any later one is ignored. The version is
        // capped, so a compositor offering 5 is bound at 3 and one offering 2 at 2.
        if (wl->manager != nullptr || std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0)
            return;
        wl->manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, kManagerVersion)));
        // Static, because the listener must outlive every manager it is attached to.
        static const zwlr_foreign_toplevel_manager_v1_listener listener{&NewToplevel, &Finished};
        zwlr_foreign_toplevel_manager_v1_add_listener(wl->manager, &listener, wl);
    }
    static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

    static void NewToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
        auto* wl = static_cast<Wl*>(data);
        // The element is created in the list before the listener is added, so the listener data is
        // its final address.
        Toplevel& t = wl->toplevels.emplace_back();
        t.wl = wl;
        t.handle = handle;
        static const zwlr_foreign_toplevel_handle_v1_listener listener{
            &Title, &AppId, &OutputEnter, &OutputLeave, &State, &Done, &Closed, &Parent};
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, &t);
    }
    static void Finished(void* data, zwlr_foreign_toplevel_manager_v1*) {
        // The compositor stops telling: the windows already known stay
        // until they close.
        auto* wl = static_cast<Wl*>(data);
        // Setting manager to nullptr keeps the destructor from destroying it a second time.
        // Handles already made keep sending events.
        zwlr_foreign_toplevel_manager_v1_destroy(wl->manager);
        wl->manager = nullptr;
        log::Debug("focus: the compositor stopped listing its windows\n");
    }

    static void Title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
        static_cast<Toplevel*>(data)->title = title != nullptr ? title : "";
    }
    static void AppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
        static_cast<Toplevel*>(data)->appId = appId != nullptr ? appId : "";
    }
    static void OutputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void OutputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void State(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
        auto* t = static_cast<Toplevel*>(data);
        const auto* begin = static_cast<const std::uint32_t*>(states->data);
        // The array's size is in bytes, so 8 bytes hold two state values.
        const auto* end = begin + states->size / sizeof(std::uint32_t);
        t->pendingActivated = std::find(begin, end, ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) != end;
    }
    static void Done(void* data, zwlr_foreign_toplevel_handle_v1*) {
        auto* t = static_cast<Toplevel*>(data);
        t->activated = t->pendingActivated;
        // Example: the window holding the focus gets activated=false, and the new one gets true.
        // If the old window's Done comes second, active is already the new window and stays so.
        if (t->activated)
            t->wl->active = t;
        else if (t->wl->active == t)
            t->wl->active = nullptr;
    }
    static void Closed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        auto* t = static_cast<Toplevel*>(data);
        Wl* wl = t->wl;
        // active is cleared before the element is removed, so it never points at a freed Toplevel.
        if (wl->active == t) wl->active = nullptr;
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        // After this t no longer refers to a live element and is not used again.
        wl->toplevels.remove_if([t](const Toplevel& k) { return &k == t; });
    }
    static void Parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}
};

ToplevelWatcher::ToplevelWatcher(EventLoop& loop) : loop_(loop) {}

ToplevelWatcher::~ToplevelWatcher() { Stop(); }

bool ToplevelWatcher::Watching() const { return wl_ != nullptr; }

void ToplevelWatcher::Stop() {
    // The loop stops watching the socket before the display that owns it is closed.
    notifier_.reset();
    wl_.reset();
}

bool ToplevelWatcher::Start() {
    // A second Start while watching does nothing and still succeeds.
    if (wl_) return true;
    auto wl = std::make_unique<Wl>();
    wl->display = wl_display_connect(nullptr);
    if (wl->display == nullptr) {
        log::Debug("focus: no Wayland compositor to ask for its windows\n");
        return false;
    }
    wl->registry = wl_display_get_registry(wl->display);
    static const wl_registry_listener listener{&Wl::Global, &Wl::GlobalRemove};
    wl_registry_add_listener(wl->registry, &listener, wl.get());
    // Once for the globals, once for the windows the manager lists at once.
    if (wl_display_roundtrip(wl->display) < 0 || wl->manager == nullptr) {
        log::Debug("focus: the compositor does not list its windows (no zwlr_foreign_toplevel_manager_v1)\n");
        return false;
    }
    // On any failure here, the local unique_ptr tears down the half-made connection.
    if (wl_display_roundtrip(wl->display) < 0) return false;
    wl_ = std::move(wl);
    log::Debug("focus: the compositor lists " + std::to_string(wl_->toplevels.size()) + " windows\n");
    notifier_ = std::make_unique<FdWatch>(loop_, wl_display_get_fd(wl_->display), EPOLLIN,
                                          [this](std::uint32_t) { OnReadable(); });
    // Reports the window active after the initial list. reported is still false, so this first
    // call always calls the handler, with empty strings when no window is active.
    OnReadable();
    return true;
}

void ToplevelWatcher::OnReadable() {
    if (!wl_) return;
    wl_display* d = wl_->display;
    // Events another call already read are handled before reading more; a
    // read then takes what the socket holds without blocking.
    bool ok = true;
    while (ok && wl_display_prepare_read(d) != 0) ok = wl_display_dispatch_pending(d) >= 0;
    // Reads what the socket holds and then dispatches it, which runs the Wl callbacks above.
    if (ok) ok = wl_display_read_events(d) >= 0 && wl_display_dispatch_pending(d) >= 0;
    // Handles of closed windows are destroyed with a request.
    if (ok && wl_display_flush(d) < 0 && errno != EAGAIN) ok = false;
    if (!ok) {
        log::Warning(std::string("focus: lost the Wayland compositor (") + std::strerror(wl_display_get_error(d)) +
                     "); native windows are not followed any more");
        Stop();
        // Two empty strings, the same as a report that no window is active.
        if (handler_) handler_({}, {});
        return;
    }
    const Wl::Toplevel* active = wl_->active;
    const std::string appId = active != nullptr ? active->appId : std::string();
    const std::string title = active != nullptr ? active->title : std::string();
    // Example: a window that only changes its title keeps the same pointer and app id, so nothing
    // is reported.
    if (wl_->reported && active == wl_->reportedWindow && appId == wl_->reportedAppId) return;
    wl_->reported = true;
    wl_->reportedWindow = active;
    wl_->reportedAppId = appId;
    log::Debug("focus: the compositor activated \"" + appId + "\" (" + title + ")\n");
    if (handler_) handler_(appId, title);
}

}  // namespace platform
