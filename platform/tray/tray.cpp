/*
 * Publishes a tray icon on the session bus as a StatusNotifierItem object together with a dbusmenu
 * object, and answers the host's property reads, layout queries and menu events. TrayIcon::Show
 * exports both objects, requests a per-process bus name asynchronously, follows owner changes of
 * the watcher name and registers the item with the watcher. Impl::Answered retries a refused
 * registration with doubling delays; Hide and Withdraw drop every slot and the hold on the bus.
 * DBusMenu caches the provider's entries and raises its revision when they change. Clicks run in
 * the loop's next turn before the host gets its answer, and the `alive` pointer lets that posted
 * work see whether the icon still exists.
 */
#include "platform/tray/tray.h"

#include <dirent.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string_view>

#include "platform/bus/session_bus.h"
#include "platform/ini/file_io.h"
#include "platform/log/log.h"
#include "platform/loop/event_loop.h"
#include "platform/tray/tray_dbus.h"

namespace platform {

namespace tray_dbus {

const std::vector<DBusMenu::Entry>& DBusMenu::Current() {
    // The list is fetched once, on first use. After that it changes only through Refresh.
    if (!fetched_) Refresh();
    return current_;
}

bool DBusMenu::Refresh() {
    // Without an `entries` function the menu is empty.
    std::vector<Entry> next = entries ? entries() : std::vector<Entry>{};
    const bool changed = !fetched_ || next != current_;
    // The revision is raised only for a change after the first fetch. Example: a first fetch of [1
    // "A"] returns true and leaves the revision alone. A later [1 "A", 2 "B"] raises it by one,
    // and the same list again returns false.
    if (changed && fetched_) ++revision_;
    current_ = std::move(next);
    fetched_ = true;
    return changed;
}

ItemProperties DBusMenu::Properties(int id, const std::vector<std::string>& names) {
    ItemProperties all;
    // Id 0 is the root. Its only property says that its children are shown as a submenu.
    if (id == 0) {
        all.emplace("children-display", std::string("submenu"));
    } else {
        // An id with no entry gets an empty map rather than an error.
        for (const Entry& e : Current()) {
            if (e.id != id) continue;
            std::string label;
            for (const char c : e.label) {
                label += c;
                // "Save_As" goes out as "Save__As", so the host shows a literal underscore.
                if (c == '_') label += '_';  // '_' marks a mnemonic
            }
            all.emplace("label", std::move(label));
            all.emplace("enabled", true);
            all.emplace("visible", true);
        }
    }
    // An empty `names` asks for every property. Names that an item lacks are simply left out.
    if (names.empty()) return all;
    ItemProperties some;
    for (const std::string& n : names)
        if (const auto it = all.find(n); it != all.end()) some.insert(*it);
    return some;
}

bool DBusMenu::Known(int id) {
    // The root always exists. Other ids are checked against the cached list, which is fetched
    // first if it never has been.
    if (id == 0) return true;
    const auto& list = Current();
    return std::any_of(list.cbegin(), list.cend(), [id](const Entry& e) { return e.id == id; });
}

}  // namespace tray_dbus

namespace {

constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
// Five seconds, in the microseconds that sd_bus_call_async takes.
constexpr std::uint64_t kRegisterTimeoutUsec = 5'000'000;
// Answered shifts this left by the retry count, so the delays are 250, 500, 1000, 2000 and 4000
// ms.
constexpr int kFirstRetryMs = 250;
constexpr int kMaxRetries = 5;  // 250 ms doubling: about eight seconds in all

void Log(const std::string& text) { log::Warning("tray: " + text); }

// Frees what sd-bus handed out when the scope ends.
struct ErrorGuard {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~ErrorGuard() { sd_bus_error_free(&error); }
};

// Resetting to nullptr lets Withdraw and Register unref a slot any number of times without
// releasing it twice.
void UnrefSlot(sd_bus_slot*& slot) {
    if (slot) sd_bus_slot_unref(slot);
    slot = nullptr;
}

// a(iiay)
int AppendPixmaps(sd_bus_message* m, const std::vector<TrayPixmap>& pixmaps) {
    FENNIMO_BUS_TRY(sd_bus_message_open_container(m, 'a', "(iiay)"));
    for (const TrayPixmap& p : pixmaps) {
        FENNIMO_BUS_TRY(sd_bus_message_open_container(m, 'r', "iiay"));
        FENNIMO_BUS_TRY(sd_bus_message_append(m, "ii", p.width, p.height));
        FENNIMO_BUS_TRY(sd_bus_message_append_array(m, 'y', p.argb32.data(), p.argb32.size()));
        FENNIMO_BUS_TRY(sd_bus_message_close_container(m));
    }
    return sd_bus_message_close_container(m);
}

// v: a menu entry's property value (a text or a switch).
int AppendValue(sd_bus_message* m, const tray_dbus::ItemProperties::mapped_type& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return sd_bus_message_append(m, "v", "s", text->c_str());
    // The value holds either a text or a switch, so std::get<bool> here cannot meet a text.
    return sd_bus_message_append(m, "v", "b", static_cast<int>(std::get<bool>(value)));
}

// A method's answer: `fill` writes its values into a new reply, which is
// then sent.
template <typename Fill>
int Reply(sd_bus_message* call, Fill fill) {
    sd_bus_message* reply = nullptr;
    FENNIMO_BUS_TRY(sd_bus_message_new_method_return(call, &reply));
    int r = fill(reply);
    // A null bus makes sd_bus_send use the bus that the message belongs to.
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
}

// a{sv}
int AppendProperties(sd_bus_message* m, const tray_dbus::ItemProperties& properties) {
    FENNIMO_BUS_TRY(sd_bus_message_open_container(m, 'a', "{sv}"));
    for (const auto& [name, value] : properties) {
        FENNIMO_BUS_TRY(sd_bus_message_open_container(m, 'e', "sv"));
        FENNIMO_BUS_TRY(sd_bus_message_append(m, "s", name.c_str()));
        FENNIMO_BUS_TRY(AppendValue(m, value));
        FENNIMO_BUS_TRY(sd_bus_message_close_container(m));
    }
    return sd_bus_message_close_container(m);
}

// Reads an "as" argument.
int ReadStrings(sd_bus_message* m, std::vector<std::string>& out) {
    char** list = nullptr;
    FENNIMO_BUS_TRY(sd_bus_message_read_strv(m, &list));
    // sd-bus allocates each string and the array. They are freed here once copied.
    for (char** s = list; s && *s; ++s) {
        out.emplace_back(*s);
        free(*s);
    }
    free(list);
    return 0;
}

// Reads an "ai" argument.
int ReadInts(sd_bus_message* m, std::vector<int>& out) {
    const void* data = nullptr;
    std::size_t size = 0;
    FENNIMO_BUS_TRY(sd_bus_message_read_array(m, 'i', &data, &size));
    const auto* ints = static_cast<const std::int32_t*>(data);
    // `size` counts bytes, so 12 bytes give 3 ids.
    out.assign(ints, ints + size / sizeof(std::int32_t));
    return 0;
}

int AppendInts(sd_bus_message* m, const std::vector<int>& ints) {
    static_assert(sizeof(int) == sizeof(std::int32_t));
    // The count passed is in bytes, which is why int must be exactly 32 bits wide.
    return sd_bus_message_append_array(m, 'i', ints.data(), ints.size() * sizeof(int));
}

}  // namespace

struct TrayIcon::Impl {
    explicit Impl(EventLoop& l)
        : loop(l), retry(l, [this] {
              // The retry timer only re-registers while the icon is published. A timer that fires
              // after Hide does nothing.
              if (!service.empty()) Register();
          }) {}

    EventLoop& loop;
    // Set once by the constructor of TrayIcon. GetString, GetPixmaps and GetToolTip read it.
    TrayIconOptions options;
    std::string toolTipText;
    // Fetches its entries through `provider`, by way of the adapter the TrayIcon constructor
    // installs.
    tray_dbus::DBusMenu menu;
    std::function<std::vector<TrayMenuEntry>()> provider;
    std::function<void()> activate;
    std::function<void(int)> clicked;
    // Commands posted to the loop run only while the icon object lives.
    std::shared_ptr<Impl*> alive = std::make_shared<Impl*>(this);

    std::shared_ptr<sd_bus> bus;  // held while published
    std::string service;           // published bus name, empty when hidden
    // Each slot keeps an exported object or a callback alive on the bus, and unreffing it removes
    // that object or callback.
    sd_bus_slot* itemSlot = nullptr;
    sd_bus_slot* menuSlot = nullptr;
    sd_bus_slot* nameSlot = nullptr;      // the answer to our name request
    sd_bus_slot* watcherMatch = nullptr;  // owner changes of the watcher name
    // The registration waiting for its answer; dropping it means the answer
    // no longer matters (the icon was hidden, or the watcher left or was
    // replaced).
    sd_bus_slot* registration = nullptr;
    // Started only by Answered, for a refusal that is neither an unknown service nor a name
    // without owner.
    Timer retry;
    // The number of spaced attempts since the last success, the last Show or the last change of
    // the watcher's owner.
    int retries = 0;

    static const sd_bus_vtable kItemVtable[];
    static const sd_bus_vtable kMenuVtable[];

    void EmitSignal(const char* path, const char* interface, const char* member) {
        // Without a bus nothing is sent, so a hidden icon emits no signals.
        if (bus) sd_bus_emit_signal(bus.get(), path, interface, member, nullptr);
    }
    void LayoutUpdated() {
        // The signal carries the current revision and parent 0, which tells the host to reread the
        // whole menu.
        if (bus) sd_bus_emit_signal(bus.get(), kMenuPath, kMenuInterface, "LayoutUpdated", "ui", menu.Revision(), 0);
    }

    // Everything of a published item goes; `service` says nothing about it.
    void Withdraw() {
        // The timer stops first, so no retry can register once the slots and the bus are gone.
        retry.Stop();
        UnrefSlot(registration);
        UnrefSlot(watcherMatch);
        UnrefSlot(nameSlot);
        UnrefSlot(menuSlot);
        UnrefSlot(itemSlot);
        // This drops the icon's own hold on the connection. Other holders may keep the connection
        // open.
        bus.reset();
    }

    // Asks the watcher to take the item; the answer comes back later.
    void Register() {
        // A registration still in flight is dropped, so only the newest answer reaches Answered.
        UnrefSlot(registration);
        sd_bus_message* call = nullptr;
        int r = sd_bus_message_new_method_call(bus.get(), &call, kWatcherService, kWatcherPath, kWatcherService,
                                               "RegisterStatusNotifierItem");
        if (r >= 0) r = sd_bus_message_append(call, "s", service.c_str());
        // The callback gets `this`; dropping `registration` cancels it, which is why every path
        // that forgets a registration unrefs the slot.
        if (r >= 0) r = sd_bus_call_async(bus.get(), &registration, call, &Impl::OnRegistered, this, kRegisterTimeoutUsec);
        sd_bus_message_unref(call);
        // A request that cannot be sent is only logged. No retry is scheduled for it.
        if (r < 0) Log("cannot ask the StatusNotifierWatcher to take " + service + ": " + log::ErrorText(-r));
    }

    static int OnRegistered(sd_bus_message* reply, void* self, sd_bus_error*) {
        auto* d = static_cast<Impl*>(self);
        // The call is finished, so the slot is released before Answered can start a new
        // registration.
        UnrefSlot(d->registration);
        d->Answered(sd_bus_message_get_error(reply));
        return 0;
    }

    void Answered(const sd_bus_error* error) {
        if (!error || !sd_bus_error_is_set(error)) {
            // Success resets the count, so a later refusal starts again at 250 ms.
            retries = 0;
            return;
        }
        // Both names mean nobody owns the watcher name. No timer is started, because the
        // NameOwnerChanged match brings the next attempt.
        if (sd_bus_error_has_names(error, SD_BUS_ERROR_SERVICE_UNKNOWN, SD_BUS_ERROR_NAME_HAS_NO_OWNER)) {
            // The usual order at log-in: the tray comes later. Its bus name
            // appearing brings the next attempt.
            Log("no StatusNotifierWatcher on the session bus yet (" + BusErrorText(error) +
                "); the icon appears when one starts");
            return;
        }
        // A watcher may own its name a moment before it answers on it
        // (UnknownObject, UnknownMethod), or be busy; a few spaced attempts
        // get past that, a watcher that keeps refusing is left alone until
        // it restarts.
        if (retries >= kMaxRetries) {
            Log("the StatusNotifierWatcher refused " + service + " (" + BusErrorText(error) +
                "); giving up until it restarts");
            return;
        }
        // Counting the first attempt, this allows six attempts in all. When the last of them is
        // refused, retries has reached 5 and the branch above gives up.
        const int delay = kFirstRetryMs << retries;
        ++retries;
        Log("the StatusNotifierWatcher refused " + service + " (" + BusErrorText(error) + "); trying again in " +
            std::to_string(delay) + " ms");
        retry.Start(std::chrono::milliseconds(delay));
    }

    // A new owner of the watcher name (a tray started or restarted): a
    // fresh registration; no owner: nothing to wait for.
    static int OnWatcherChanged(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* d = static_cast<Impl*>(self);
        const char* name = nullptr;
        const char* oldOwner = nullptr;
        const char* newOwner = nullptr;
        // A signal that cannot be read is ignored.
        if (sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) < 0) return 0;
        // Whatever the new owner, a pending retry and an unanswered registration belong to the old
        // watcher. They are dropped, and the count restarts so the new watcher gets a full round
        // of attempts.
        d->retry.Stop();
        d->retries = 0;
        UnrefSlot(d->registration);
        if (!newOwner || !*newOwner) {
            Log("the StatusNotifierWatcher left the session bus; waiting for the next one");
            return 0;
        }
        d->Register();
        return 0;
    }

    static int OnWatcherMatchInstalled(sd_bus_message* reply, void*, sd_bus_error*) {
        // The failure is only logged. The match is not requested again.
        if (const sd_bus_error* error = sd_bus_message_get_error(reply); error && sd_bus_error_is_set(error))
            Log("cannot follow the StatusNotifierWatcher (" + BusErrorText(error) + "); a tray that starts later will "
                "not show the icon");
        return 0;
    }

    static int OnNameAnswered(sd_bus_message* reply, void* self, sd_bus_error*) {
        auto* d = static_cast<Impl*>(self);
        // The request is answered, so its slot is released before anything else happens.
        UnrefSlot(d->nameSlot);
        std::string why;
        if (const sd_bus_error* error = sd_bus_message_get_error(reply); error && sd_bus_error_is_set(error)) {
            why = BusErrorText(error);
        } else {
            std::uint32_t answer = 0;
            // 1: the primary owner; anything else leaves the name to another.
            if (sd_bus_message_read(reply, "u", &answer) < 0 || answer != 1)
                why = "the bus answered " + std::to_string(answer);
        }
        if (why.empty()) return 0;
        Log("cannot own the bus name " + d->service + ": " + why);
        // Not inside the connection's own dispatch: the last hold on it may
        // go with the withdrawal.
        d->loop.Post([alive = std::weak_ptr<Impl*>(d->alive), refused = d->service] {
            const auto self = alive.lock();
            if (!self || (*self)->service != refused) return;
            (*self)->Withdraw();
            (*self)->service.clear();
        });
        return 0;
    }

    // org.kde.StatusNotifierItem

    static int GetString(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                         void* self, sd_bus_error*) {
        const auto* d = static_cast<const Impl*>(self);
        const std::string_view p = property;
        // OverlayIconName, AttentionIconName and AttentionMovieName match none of these cases and
        // come out as empty texts.
        const std::string& value = p == "Id"              ? d->options.id
                                   : p == "Title"         ? d->options.title
                                   : p == "IconName"      ? d->options.iconName
                                   : p == "IconThemePath" ? d->options.iconThemePath
                                                          : Empty();
        return sd_bus_message_append(reply, "s", value.c_str());
    }
    static const std::string& Empty() {
        // A static object is needed because `value` binds to a reference that must outlive the
        // conditional.
        static const std::string empty;
        return empty;
    }
    static int GetPixmaps(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                          void* self, sd_bus_error*) {
        const auto* d = static_cast<const Impl*>(self);
        static const std::vector<TrayPixmap> none;
        // Only IconPixmap carries pictures. The overlay and attention pixmaps are always empty.
        return AppendPixmaps(reply, std::string_view(property) == "IconPixmap" ? d->options.pixmaps : none);
    }
    // (sa(iiay)ss): icon name, pictures, title, text.
    static int GetToolTip(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* self,
                          sd_bus_error*) {
        const auto* d = static_cast<const Impl*>(self);
        // The tooltip reuses the icon's name and pictures and the title, with toolTipText as its
        // text.
        FENNIMO_BUS_TRY(sd_bus_message_open_container(reply, 'r', "sa(iiay)ss"));
        FENNIMO_BUS_TRY(sd_bus_message_append(reply, "s", d->options.iconName.c_str()));
        FENNIMO_BUS_TRY(AppendPixmaps(reply, d->options.pixmaps));
        FENNIMO_BUS_TRY(sd_bus_message_append(reply, "ss", d->options.title.c_str(), d->toolTipText.c_str()));
        return sd_bus_message_close_container(reply);
    }

    static int Activate(sd_bus_message* m, void* self, sd_bus_error*) {
        const auto* d = static_cast<const Impl*>(self);
        // The x and y arguments are not read. The handler runs before the empty reply goes out.
        if (d->activate) d->activate();
        return sd_bus_reply_method_return(m, nullptr);
    }
    // SecondaryActivate, Scroll; and ContextMenu: the host shows the
    // exported menu itself, nothing to pop up here.
    static int Ignore(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, nullptr); }

    // com.canonical.dbusmenu

    // (ia{sv}av): one item with its children, each a variant holding an item.
    int AppendLayout(sd_bus_message* m, int parentId, int depth, const std::vector<std::string>& names) {
        FENNIMO_BUS_TRY(sd_bus_message_open_container(m, 'r', "ia{sv}av"));
        FENNIMO_BUS_TRY(sd_bus_message_append(m, "i", parentId));
        FENNIMO_BUS_TRY(AppendProperties(m, menu.Properties(parentId, names)));
        FENNIMO_BUS_TRY(sd_bus_message_open_container(m, 'a', "v"));
        // Only the root has entries, and they have none of their own.
        if (parentId == 0 && depth != 0)
            for (const auto& e : menu.Current()) {
                FENNIMO_BUS_TRY(sd_bus_message_open_container(m, 'v', "(ia{sv}av)"));
                FENNIMO_BUS_TRY(AppendLayout(m, e.id, 0, names));
                FENNIMO_BUS_TRY(sd_bus_message_close_container(m));
            }
        FENNIMO_BUS_TRY(sd_bus_message_close_container(m));
        return sd_bus_message_close_container(m);
    }

    static int GetLayout(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* d = static_cast<Impl*>(self);
        int parentId = 0, depth = 0;
        std::vector<std::string> names;
        FENNIMO_BUS_TRY(sd_bus_message_read(m, "ii", &parentId, &depth));
        FENNIMO_BUS_TRY(ReadStrings(m, names));
        // Only a request for the root re-reads the entries. LayoutUpdated goes out before the
        // reply, and the reply already carries the new revision.
        if (parentId == 0 && d->menu.Refresh()) d->LayoutUpdated();
        return Reply(m, [&](sd_bus_message* reply) {
            FENNIMO_BUS_TRY(sd_bus_message_append(reply, "u", d->menu.Revision()));
            return d->AppendLayout(reply, parentId, depth, names);
        });
    }

    static int GetGroupProperties(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* d = static_cast<Impl*>(self);
        std::vector<int> ids;
        std::vector<std::string> names;
        FENNIMO_BUS_TRY(ReadInts(m, ids));
        FENNIMO_BUS_TRY(ReadStrings(m, names));
        return Reply(m, [&](sd_bus_message* reply) {
            FENNIMO_BUS_TRY(sd_bus_message_open_container(reply, 'a', "(ia{sv})"));
            for (const int id : ids) {
                FENNIMO_BUS_TRY(sd_bus_message_open_container(reply, 'r', "ia{sv}"));
                FENNIMO_BUS_TRY(sd_bus_message_append(reply, "i", id));
                // An unknown id gets an empty property map rather than an error.
                FENNIMO_BUS_TRY(AppendProperties(reply, d->menu.Properties(id, names)));
                FENNIMO_BUS_TRY(sd_bus_message_close_container(reply));
            }
            return sd_bus_message_close_container(reply);
        });
    }

    static int GetProperty(sd_bus_message* m, void* self, sd_bus_error* error) {
        auto* d = static_cast<Impl*>(self);
        int id = 0;
        const char* name = nullptr;
        FENNIMO_BUS_TRY(sd_bus_message_read(m, "is", &id, &name));
        // The one-name filter means the map holds at most `name`. `it` stays valid while Reply
        // runs, because `properties` outlives the call.
        const auto properties = d->menu.Properties(id, {name});
        const auto it = properties.find(name);
        if (it == properties.end())
            return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "menu item %d has no property %s", id, name);
        return Reply(m, [&](sd_bus_message* reply) { return AppendValue(reply, it->second); });
    }

    // Only "clicked" on an entry other than the root counts, and only while a click handler is
    // set.
    bool IsClick(int id, std::string_view eventId) const { return eventId == "clicked" && id != 0 && clicked; }

    // Sends `reply` (the host's answer) once the clicked entries `ids` have
    // run: a host that hears back may count on the command being carried
    // out. They run in the loop's next turn, outside the bus's dispatch,
    // because removing the icon lets go of the connection; the connection
    // stays open until the answer is out. Other events (hovered, opened,
    // closed) need nothing.
    int AnswerAfterClicks(std::vector<int> ids, sd_bus_message* reply) {
        // The shared pointer owns the reply from here on. It is unreffed when the last copy goes,
        // which is after the posted send on the delayed path.
        const std::shared_ptr<sd_bus_message> answer(reply, sd_bus_message_unref);
        if (ids.empty()) return sd_bus_send(nullptr, reply, nullptr);
        // `hold` keeps the connection open for the send even if a click handler hides the icon.
        // The answer is sent whether or not the icon still exists.
        loop.Post([alive = std::weak_ptr<Impl*>(alive), ids = std::move(ids), answer, hold = bus] {
            if (const auto self = alive.lock())
                for (int id : ids)
                    if ((*self)->clicked) (*self)->clicked(id);
            if (const int r = sd_bus_send(nullptr, answer.get(), nullptr); r < 0)
                Log("cannot answer the menu host: " + log::ErrorText(-r));
        });
        return 1;
    }

    // (isvu): id, event, data, timestamp.
    static int ReadEvent(sd_bus_message* m, int& id, const char*& eventId) {
        FENNIMO_BUS_TRY(sd_bus_message_read(m, "is", &id, &eventId));
        FENNIMO_BUS_TRY(sd_bus_message_skip(m, "v"));
        // The event's data and timestamp are skipped, because no event here uses them.
        return sd_bus_message_skip(m, "u");
    }

    static int Event(sd_bus_message* m, void* self, sd_bus_error* error) {
        auto* d = static_cast<Impl*>(self);
        int id = 0;
        const char* eventId = nullptr;
        FENNIMO_BUS_TRY(ReadEvent(m, id, eventId));
        // An unknown id gets an InvalidArgs error instead of a reply.
        if (!d->menu.Known(id)) return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "no menu item %d", id);
        std::vector<int> clicks;
        // Events other than clicks leave `clicks` empty, so their answer goes out at once.
        if (d->IsClick(id, eventId)) clicks.push_back(id);
        sd_bus_message* reply = nullptr;
        FENNIMO_BUS_TRY(sd_bus_message_new_method_return(m, &reply));
        return d->AnswerAfterClicks(std::move(clicks), reply);
    }

    // a(isvu) in, ai out: the ids that were not found.
    static int EventGroup(sd_bus_message* m, void* self, sd_bus_error* error) {
        auto* d = static_cast<Impl*>(self);
        std::vector<int> idErrors;
        std::vector<int> clicks;
        int events = 0;
        FENNIMO_BUS_TRY(sd_bus_message_enter_container(m, 'a', "(isvu)"));
        for (;;) {
            const int r = sd_bus_message_enter_container(m, 'r', "isvu");
            if (r < 0) return r;
            // A zero from entering a container means the array is exhausted.
            if (r == 0) break;
            int id = 0;
            const char* eventId = nullptr;
            FENNIMO_BUS_TRY(ReadEvent(m, id, eventId));
            FENNIMO_BUS_TRY(sd_bus_message_exit_container(m));
            ++events;
            if (!d->menu.Known(id))
                idErrors.push_back(id);
            else if (d->IsClick(id, eventId))
                clicks.push_back(id);
        }
        FENNIMO_BUS_TRY(sd_bus_message_exit_container(m));
        // Not one of the items exists: the host's menu is out of date.
        if (events > 0 && static_cast<int>(idErrors.size()) == events)
            return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "none of the menu items exists");
        sd_bus_message* reply = nullptr;
        FENNIMO_BUS_TRY(sd_bus_message_new_method_return(m, &reply));
        if (const int r = AppendInts(reply, idErrors); r < 0) {
            // AnswerAfterClicks never received the reply, so it is unreffed here.
            sd_bus_message_unref(reply);
            return r;
        }
        return d->AnswerAfterClicks(std::move(clicks), reply);
    }

    // About to show item `id`: the root re-reads its entries; true when the
    // layout changed (LayoutUpdated has been sent then).
    bool Prepare(int id) {
        // Only the root re-reads its entries. Other items never report a change.
        if (id != 0) return false;
        const bool changed = menu.Refresh();
        if (changed) LayoutUpdated();
        return changed;
    }

    static int AboutToShow(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* d = static_cast<Impl*>(self);
        int id = 0;
        FENNIMO_BUS_TRY(sd_bus_message_read(m, "i", &id));
        // The switch is sent as an int, as the "b" type code takes it.
        return sd_bus_reply_method_return(m, "b", static_cast<int>(d->Prepare(id)));
    }

    // ai in, ai ai out: the ids whose layout changed, the ids not found.
    static int AboutToShowGroup(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* d = static_cast<Impl*>(self);
        std::vector<int> ids, updates, idErrors;
        FENNIMO_BUS_TRY(ReadInts(m, ids));
        for (const int id : ids) {
            if (!d->menu.Known(id))
                idErrors.push_back(id);
            else if (d->Prepare(id))
                updates.push_back(id);
        }
        return Reply(m, [&](sd_bus_message* reply) {
            FENNIMO_BUS_TRY(AppendInts(reply, updates));
            return AppendInts(reply, idErrors);
        });
    }

    template <const char* kText>
    static int GetConstText(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                            sd_bus_error*) {
        // The text is a template argument, so one function serves each fixed text.
        return sd_bus_message_append(reply, "s", kText);
    }
    static int GetVersion(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                          sd_bus_error*) {
        return sd_bus_message_append(reply, "u", 3u);
    }
    static int GetNoStrings(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                            sd_bus_error*) {
        // An "as" with a count of 0 is an empty list of texts.
        return sd_bus_message_append(reply, "as", 0);
    }
    static int GetWindowId(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                           sd_bus_error*) {
        return sd_bus_message_append(reply, "i", 0);
    }
    static int GetItemIsMenu(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                             sd_bus_error*) {
        return sd_bus_message_append(reply, "b", 0);
    }
    static int GetMenu(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                       sd_bus_error*) {
        // Points hosts at the dbusmenu object that Show exports beside the item.
        return sd_bus_message_append(reply, "o", kMenuPath);
    }
};

namespace {
// Char arrays at namespace scope, so they can serve as template arguments of GetConstText.
constexpr char kCategory[] = "Hardware";
constexpr char kActive[] = "Active";
constexpr char kLeftToRight[] = "ltr";
constexpr char kNormal[] = "normal";
// Properties marked this way are declared as never changing, so sd-bus sends no PropertiesChanged
// for them.
constexpr auto kConst = SD_BUS_VTABLE_PROPERTY_CONST;
}  // namespace

// Every icon property is constant except ToolTip. Activate runs the handler; the other three
// methods only answer.
const sd_bus_vtable TrayIcon::Impl::kItemVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Category", "s", &Impl::GetConstText<kCategory>, 0, kConst),
    SD_BUS_PROPERTY("Id", "s", &Impl::GetString, 0, kConst),
    SD_BUS_PROPERTY("Title", "s", &Impl::GetString, 0, kConst),
    SD_BUS_PROPERTY("Status", "s", &Impl::GetConstText<kActive>, 0, kConst),
    SD_BUS_PROPERTY("WindowId", "i", &Impl::GetWindowId, 0, kConst),
    SD_BUS_PROPERTY("IconName", "s", &Impl::GetString, 0, kConst),
    SD_BUS_PROPERTY("IconThemePath", "s", &Impl::GetString, 0, kConst),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", &Impl::GetPixmaps, 0, kConst),
    SD_BUS_PROPERTY("OverlayIconName", "s", &Impl::GetString, 0, kConst),
    SD_BUS_PROPERTY("OverlayIconPixmap", "a(iiay)", &Impl::GetPixmaps, 0, kConst),
    SD_BUS_PROPERTY("AttentionIconName", "s", &Impl::GetString, 0, kConst),
    SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", &Impl::GetPixmaps, 0, kConst),
    SD_BUS_PROPERTY("AttentionMovieName", "s", &Impl::GetString, 0, kConst),
    // Changes come as NewToolTip, not as PropertiesChanged.
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", &Impl::GetToolTip, 0, 0),
    SD_BUS_PROPERTY("ItemIsMenu", "b", &Impl::GetItemIsMenu, 0, kConst),
    SD_BUS_PROPERTY("Menu", "o", &Impl::GetMenu, 0, kConst),
    SD_BUS_METHOD_WITH_ARGS("Activate", SD_BUS_ARGS("i", x, "i", y), SD_BUS_NO_RESULT, &Impl::Activate, 0),
    SD_BUS_METHOD_WITH_ARGS("SecondaryActivate", SD_BUS_ARGS("i", x, "i", y), SD_BUS_NO_RESULT, &Impl::Ignore, 0),
    SD_BUS_METHOD_WITH_ARGS("ContextMenu", SD_BUS_ARGS("i", x, "i", y), SD_BUS_NO_RESULT, &Impl::Ignore, 0),
    SD_BUS_METHOD_WITH_ARGS("Scroll", SD_BUS_ARGS("i", delta, "s", orientation), SD_BUS_NO_RESULT, &Impl::Ignore,
                            0),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
    SD_BUS_SIGNAL("NewOverlayIcon", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL_WITH_ARGS("NewStatus", SD_BUS_ARGS("s", status), 0),
    SD_BUS_VTABLE_END,
};

// The menu object's table: fixed properties and the methods that read the cached entries and take
// menu events.
const sd_bus_vtable TrayIcon::Impl::kMenuVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Version", "u", &Impl::GetVersion, 0, kConst),
    SD_BUS_PROPERTY("TextDirection", "s", &Impl::GetConstText<kLeftToRight>, 0, kConst),
    SD_BUS_PROPERTY("Status", "s", &Impl::GetConstText<kNormal>, 0, kConst),
    SD_BUS_PROPERTY("IconThemePath", "as", &Impl::GetNoStrings, 0, kConst),
    SD_BUS_METHOD_WITH_ARGS("GetLayout", SD_BUS_ARGS("i", parentId, "i", recursionDepth, "as", propertyNames),
                            SD_BUS_RESULT("u", revision, "(ia{sv}av)", layout), &Impl::GetLayout, 0),
    SD_BUS_METHOD_WITH_ARGS("GetGroupProperties", SD_BUS_ARGS("ai", ids, "as", propertyNames),
                            SD_BUS_RESULT("a(ia{sv})", properties), &Impl::GetGroupProperties, 0),
    SD_BUS_METHOD_WITH_ARGS("GetProperty", SD_BUS_ARGS("i", id, "s", name), SD_BUS_RESULT("v", value),
                            &Impl::GetProperty, 0),
    SD_BUS_METHOD_WITH_ARGS("Event", SD_BUS_ARGS("i", id, "s", eventId, "v", data, "u", timestamp),
                            SD_BUS_NO_RESULT, &Impl::Event, 0),
    SD_BUS_METHOD_WITH_ARGS("EventGroup", SD_BUS_ARGS("a(isvu)", events), SD_BUS_RESULT("ai", idErrors),
                            &Impl::EventGroup, 0),
    SD_BUS_METHOD_WITH_ARGS("AboutToShow", SD_BUS_ARGS("i", id), SD_BUS_RESULT("b", needUpdate),
                            &Impl::AboutToShow, 0),
    SD_BUS_METHOD_WITH_ARGS("AboutToShowGroup", SD_BUS_ARGS("ai", ids), SD_BUS_RESULT("ai", updatesNeeded, "ai", idErrors),
                            &Impl::AboutToShowGroup, 0),
    SD_BUS_SIGNAL_WITH_ARGS("ItemsPropertiesUpdated", SD_BUS_ARGS("a(ia{sv})", updatedProps, "a(ias)", removedProps),
                            0),
    SD_BUS_SIGNAL_WITH_ARGS("LayoutUpdated", SD_BUS_ARGS("u", revision, "i", parent), 0),
    SD_BUS_SIGNAL_WITH_ARGS("ItemActivationRequested", SD_BUS_ARGS("i", id, "u", timestamp), 0),
    SD_BUS_VTABLE_END,
};

TrayIcon::TrayIcon(TrayIconOptions options, EventLoop& loop) : d_(std::make_unique<Impl>(loop)) {
    d_->options = std::move(options);
    // The adapter reads `provider` at each fetch, so a provider set after construction is still
    // used. The raw pointer stays valid because `menu` is a member of the same Impl.
    d_->menu.entries = [d = d_.get()] {
        std::vector<tray_dbus::DBusMenu::Entry> list;
        if (d->provider)
            for (const TrayMenuEntry& e : d->provider()) list.push_back({e.id, e.text});
        return list;
    };
}

// Hiding releases the bus name and every slot before the Impl and its callbacks' `this` go away.
TrayIcon::~TrayIcon() { Hide(); }

void TrayIcon::SetToolTipText(const std::string& text) {
    // An unchanged text sends nothing. The signal goes out only while the icon is published.
    if (d_->toolTipText == text) return;
    d_->toolTipText = text;
    if (!d_->service.empty()) d_->EmitSignal(kItemPath, kItemInterface, "NewToolTip");
}

std::string TrayIcon::ToolTipText() const { return d_->toolTipText; }

void TrayIcon::SetMenuProvider(std::function<std::vector<TrayMenuEntry>()> provider) {
    d_->provider = std::move(provider);
}
void TrayIcon::SetActivateHandler(std::function<void()> handler) { d_->activate = std::move(handler); }
void TrayIcon::SetCommandHandler(std::function<void(int)> handler) { d_->clicked = std::move(handler); }

bool TrayIcon::Show() {
    // Calling Show while already published does nothing and reports success.
    if (!d_->service.empty()) return true;
    d_->bus = SessionBus(d_->loop);
    if (!d_->bus) {
        // Why was said when the connection failed.
        Log("no session bus; the service runs without its icon");
        return false;
    }
    sd_bus* bus = d_->bus.get();
    if (const int r = sd_bus_add_object_vtable(bus, &d_->itemSlot, kItemPath, kItemInterface, Impl::kItemVtable,
                                               d_.get());
        r < 0) {
        Log(std::string("cannot export ") + kItemPath + " on the session bus: " + log::ErrorText(-r));
        // Any failure before the name is recorded undoes what was done, and `service` stays empty.
        d_->Withdraw();
        return false;
    }
    if (const int r = sd_bus_add_object_vtable(bus, &d_->menuSlot, kMenuPath, kMenuInterface, Impl::kMenuVtable,
                                               d_.get());
        r < 0) {
        Log(std::string("cannot export ") + kMenuPath + " on the session bus: " + log::ErrorText(-r));
        d_->Withdraw();
        return false;
    }
    // The counter spans all icons in the process. The second Show in process 4242 requests
    // "...-4242-2", so a name whose asynchronous release may still be pending is never requested
    // again.
    static int instance = 0;
    const std::string name =
        "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + '-' + std::to_string(++instance);
    if (const int r = sd_bus_request_name_async(bus, &d_->nameSlot, name.c_str(), 0, &Impl::OnNameAnswered, d_.get());
        r < 0) {
        Log("cannot own the bus name " + name + ": " + log::ErrorText(-r));
        d_->Withdraw();
        return false;
    }
    // From here on IsPublished is true, even though the answer to the name request has not yet
    // arrived.
    d_->service = name;
    d_->retries = 0;
    // Every later owner of the watcher name (a tray that starts after the
    // service, or restarts) gets the item as well; the bus tells us, so
    // nothing polls. The match goes out before the registration, and the
    // bus handles one sender's messages in order: a watcher that comes
    // after the registration's answer is always seen.
    const std::string match = std::string("type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                                          "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='") +
                              kWatcherService + "'";
    // If the match cannot be added, the failure is only logged. The item still registers with a
    // watcher that is already present.
    if (const int r = sd_bus_add_match_async(bus, &d_->watcherMatch, match.c_str(), &Impl::OnWatcherChanged,
                                             &Impl::OnWatcherMatchInstalled, d_.get());
        r < 0)
        Log("cannot follow the StatusNotifierWatcher (" + log::ErrorText(-r) +
            "); a tray that starts later will not show the icon");
    d_->Register();
    return true;
}

void TrayIcon::Hide() {
    if (d_->service.empty()) return;
    // The release is sent without waiting for an answer. Withdraw then drops the icon's hold on
    // the bus.
    if (d_->bus) sd_bus_release_name_async(d_->bus.get(), nullptr, d_->service.c_str(), nullptr, nullptr);
    d_->Withdraw();
    d_->service.clear();
}

// Reads raw square pictures named "<name>-<size>.argb32". With name "tray", "tray-22.argb32" must
// hold 22 x 22 x 4 = 1936 bytes. A folder that cannot be opened gives an empty list.
std::vector<TrayPixmap> LoadTrayPixmaps(const std::string& folder, const std::string& name) {
    std::vector<TrayPixmap> pixmaps;
    const std::string suffix = ".argb32";
    const std::string prefix = name + '-';
    std::vector<std::string> files;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string_view file = e->d_name;
            // The strict '>' leaves at least one character for the size between prefix and suffix.
            if (file.size() > prefix.size() + suffix.size() && file.starts_with(prefix) && file.ends_with(suffix))
                files.emplace_back(file);
        }
        ::closedir(dir);
    }
    // Sorting the names fixes the order of reading and logging. The final order comes from widths,
    // below.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        const std::string path = folder + '/' + file;
        const char* first = file.data() + prefix.size();
        const char* last = file.data() + file.size() - suffix.size();
        int size = 0;
        const auto [end, error] = std::from_chars(first, last, size);
        // Sizes from 1 to 1024 are accepted. "tray-0.argb32" and "tray-big.argb32" are skipped
        // without a log entry.
        if (error != std::errc() || end != last || size <= 0 || size > 1024) continue;  // not one of ours
        std::string bytes;
        if (!ini::detail::ReadWholeFile(path, bytes)) {
            Log("cannot read " + path + ": " + log::ErrorText(errno));
            continue;
        }
        // The product is formed in size_t. The largest accepted size, 1024, needs 4194304 bytes.
        const std::size_t expected = std::size_t(size) * std::size_t(size) * 4;
        if (bytes.size() != expected) {
            Log(path + " holds " + std::to_string(bytes.size()) + " bytes, not the " + std::to_string(expected) +
                " of a " + std::to_string(size) + "x" + std::to_string(size) + " picture; left out");
            continue;
        }
        pixmaps.push_back({size, size, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    }
    // The pictures are ordered from smallest to largest width.
    std::sort(pixmaps.begin(), pixmaps.end(),
              [](const TrayPixmap& a, const TrayPixmap& b) { return a.width < b.width; });
    // An empty result is only logged. The caller still gets the empty list.
    if (pixmaps.empty())
        Log("no icon pictures " + folder + "/" + name + "-<size>" + suffix +
            "; hosts that do not look the icon up by name show none");
    return pixmaps;
}

// Published means the name was requested. The watcher may not have taken the item yet.
bool TrayIcon::IsPublished() const { return !d_->service.empty(); }
std::string TrayIcon::ServiceName() const { return d_->service; }

}  // namespace platform
