#pragma once
// The pieces of a desktop session that a test brings up for itself: a
// private session bus and, for graphical programs, a private X display.
// Both end with the object, so tests never share them.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/service/hid_harness.h"
#include "tests/support/x_server.h"

namespace hid_harness {

// A session bus listening in `folder`, ended with the object.
class PrivateBus {
public:
    explicit PrivateBus(const std::string& folder)
        : daemon_({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                   "--address=unix:path=" + folder + "/bus"}) {
        WaitFor([&] { return daemon_.Output().find('\n') != std::string::npos; }, std::chrono::seconds(10));
        const std::string out = daemon_.Output();
        address_ = out.substr(0, out.find('\n'));
    }
    const std::string& address() const { return address_; }

private:
    Process daemon_;
    std::string address_;
};

using testsupport::XServer;

// openbox on the display named by DISPLAY, once it manages the screen (it
// announces itself on the root window); empty when it did not.
inline std::unique_ptr<Process> StartOpenbox() {
    auto wm = std::make_unique<Process>(std::vector<std::string>{"/usr/bin/openbox"});
    const bool up = WaitFor([] {
        return RunCommand({"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).output.find("window id") !=
               std::string::npos;
    });
    if (!up) wm.reset();
    return wm;
}

// The id of the window titled exactly `title` on the display named by
// DISPLAY, once it is there; empty when it did not come.
inline std::string WaitForWindow(const std::string& title) {
    std::string id;
    WaitFor([&] {
        const auto r = RunCommand({"/usr/bin/xdotool", "search", "--name", "^" + title + "$"});
        id = r.output.substr(0, r.output.find('\n'));
        return r.status == 0 && !id.empty();
    });
    return id;
}

}  // namespace hid_harness
