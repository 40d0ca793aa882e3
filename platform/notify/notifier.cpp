/*
 * Shows desktop notices through the freedesktop Notifications service on the session bus, with at
 * most one Notify call in flight. A notice shown during a pending call waits in waiting_, a newer
 * one overwriting it, and Answered sends it when the reply comes. Each id the service returns is
 * passed as replaces_id of the next call, so a new notice takes the place of the last one.
 * Failures are logged once until a notice gets through again.
 */
#include "platform/notify/notifier.h"

#include <systemd/sd-bus.h>

#include <cstdint>
#include <vector>

#include "platform/bus/session_bus.h"
#include "platform/log/log.h"

namespace platform {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kIconSize = 32;

// A filled disc of the colour on a transparent square, RGBA.
std::vector<std::uint8_t> Disc(unsigned rgb) {
    // 32 by 32 pixels of 4 bytes, all zero so that everything outside the disc is transparent.
    std::vector<std::uint8_t> rgba(kIconSize * kIconSize * 4, 0);
    const double r = kIconSize / 2.0 - 1;
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            // Measured from pixel centres with radius 15: the corner pixel (0,0) is 15.5 off on
            // each axis, 480.5 > 225, so it stays clear.
            const double dx = x + 0.5 - kIconSize / 2.0, dy = y + 0.5 - kIconSize / 2.0;
            if (dx * dx + dy * dy > r * r) continue;
            std::uint8_t* p = rgba.data() + (y * kIconSize + x) * 4;
            // 0xRRGGBB split into bytes: 0x336699 gives 0x33, 0x66, 0x99.
            p[0] = static_cast<std::uint8_t>((rgb >> 16) & 0xFF);
            p[1] = static_cast<std::uint8_t>((rgb >> 8) & 0xFF);
            p[2] = static_cast<std::uint8_t>(rgb & 0xFF);
            p[3] = 0xFF;
        }
    return rgba;
}

// The hints, sorted by name: "image-data" (iiibiiay: width, height, row
// stride, alpha, bits per sample, channels, RGBA bytes) for a colour, and
// "transient", as nothing about the moment belongs in a history.
int AppendHints(sd_bus_message* m, const std::optional<unsigned>& rgb) {
    FENNIMO_BUS_TRY(sd_bus_message_open_container(m, 'a', "{sv}"));
    if (rgb) {
        const std::vector<std::uint8_t> rgba = Disc(*rgb);
        FENNIMO_BUS_TRY(sd_bus_message_open_container(m, 'e', "sv"));
        FENNIMO_BUS_TRY(sd_bus_message_append(m, "s", "image-data"));
        FENNIMO_BUS_TRY(sd_bus_message_open_container(m, 'v', "(iiibiiay)"));
        FENNIMO_BUS_TRY(sd_bus_message_open_container(m, 'r', "iiibiiay"));
        // Row stride 128 is 32 pixels of 4 bytes; then alpha present, 8 bits per sample, 4
        // channels.
        FENNIMO_BUS_TRY(sd_bus_message_append(m, "iiibii", kIconSize, kIconSize, kIconSize * 4, 1, 8, 4));
        FENNIMO_BUS_TRY(sd_bus_message_append_array(m, 'y', rgba.data(), rgba.size()));
        // Closes the struct, then the variant, then the dict entry.
        FENNIMO_BUS_TRY(sd_bus_message_close_container(m));
        FENNIMO_BUS_TRY(sd_bus_message_close_container(m));
        FENNIMO_BUS_TRY(sd_bus_message_close_container(m));
    }
    FENNIMO_BUS_TRY(sd_bus_message_append(m, "{sv}", "transient", "b", 1));
    return sd_bus_message_close_container(m);
}

// Notify(susssasa{sv}i): application, replaces_id, icon, summary, body,
// actions, hints, expiry.
int AppendNotify(sd_bus_message* m, const std::string& app, unsigned replaces, const Notice& notice, int expireMs) {
    // An empty icon name and an actions array of 0 entries.
    FENNIMO_BUS_TRY(sd_bus_message_append(m, "susssas", app.c_str(), replaces, "", notice.summary.c_str(),
                                          notice.body.c_str(), 0));
    FENNIMO_BUS_TRY(AppendHints(m, notice.rgb));
    return sd_bus_message_append(m, "i", expireMs);
}

}  // namespace

struct NotifierCallbacks {
    static int OnAnswer(sd_bus_message* reply, void* self, sd_bus_error*) {
        static_cast<Notifier*>(self)->Answered(reply);
        return 0;
    }
};

Notifier::Notifier(std::string appName, EventLoop& loop, int expireMs)
    : appName_(std::move(appName)), loop_(loop), expireMs_(expireMs) {}

Notifier::~Notifier() {
    // Dropping the slot detaches the reply callback that holds this object as its userdata.
    if (pending_) sd_bus_slot_unref(pending_);
}

void Notifier::Unavailable(const std::string& why) {
    if (warned_) return;
    warned_ = true;
    log::Warning("no on-screen notices: " + why);
}

void Notifier::Show(const Notice& notice) {
    if (pending_) {
        // Only the latest notice waits; an earlier waiting one is lost.
        waiting_ = notice;
        return;
    }
    Send(notice);
}

void Notifier::Send(const Notice& notice) {
    // Asked again for each notice while there is none: a bus that comes
    // later still gets them.
    if (!bus_) bus_ = SessionBus(loop_);
    if (!bus_) {
        // The connection's own failure was said with its reason.
        Unavailable("no session bus");
        return;
    }
    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(bus_.get(), &call, kService, kPath, kService, "Notify");
    if (r >= 0) r = AppendNotify(call, appName_, lastId_, notice, expireMs_);
    // Timeout 0 uses the bus's default; pending_ set here is what makes Show hold the next notice
    // back.
    if (r >= 0) r = sd_bus_call_async(bus_.get(), &pending_, call, &NotifierCallbacks::OnAnswer, this, 0);
    sd_bus_message_unref(call);
    if (r < 0) {
        // Cleared so a failed send does not leave Show holding notices back.
        pending_ = nullptr;
        Unavailable("cannot send a notice (" + log::ErrorText(-r) + ")");
    }
}

void Notifier::Answered(sd_bus_message* reply) {
    // Cleared first, since Send below may start a new call in pending_.
    sd_bus_slot_unref(pending_);
    pending_ = nullptr;
    std::uint32_t id = 0;
    if (const sd_bus_error* error = sd_bus_message_get_error(reply); error && sd_bus_error_is_set(error)) {
        Unavailable("the notification service did not answer (" + BusErrorText(error) + ")");
    } else if (const int r = sd_bus_message_read(reply, "u", &id); r <= 0) {
        const char* signature = sd_bus_message_get_signature(reply, 1);
        Unavailable(std::string("the notification service answered with \"") + (signature ? signature : "") +
                    "\", not an id");
    } else {
        lastId_ = id;
        // A success re-arms the one-time warning.
        warned_ = false;
    }
    // The waiting notice is sent whether this answer succeeded or not.
    if (waiting_) {
        const Notice next = std::move(*waiting_);
        waiting_.reset();
        Send(next);
    }
}

}  // namespace platform
