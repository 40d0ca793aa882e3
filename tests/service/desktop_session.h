#pragma once
// The pieces of a desktop session that a test brings up for itself: a
// private session bus and, for graphical programs, a private X display.
// Both end with the object, so tests never share them.
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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
// DISPLAY, once it is mapped; empty when it did not come. A window that
// exists but is not mapped yet does not count: the window manager focuses a
// new window when it maps it, so a slow program mapping after the test moved
// the focus would take the focus back.
inline std::string WaitForWindow(const std::string& title) {
    std::string id;
    WaitFor([&] {
        const auto r = RunCommand({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
        id = r.output.substr(0, r.output.find('\n'));
        return r.status == 0 && !id.empty();
    });
    return id;
}

// sway, a wlroots compositor that lists its windows to clients, headless,
// with XWayland for X11 programs. sway refuses to run as root (it could not
// give the rights up): as root it runs as nobody, in a folder of its own
// outside any test's private one; programs and the service reach its
// sockets by path, and its XWayland lets the test's user in. Display() is
// empty when it did not come up.
class SwaySession {
public:
    SwaySession() {
        const bool root = ::getuid() == 0;
        char pattern[] = "/tmp/fennimo-sway-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return;
        folder_ = pattern;
        if (root && ::chown(folder_.c_str(), 65534, 65534) != 0) return;
        const std::string config = folder_ + "/config";
        const std::string user = ::getpwuid(::getuid())->pw_name;
        // sway names XWayland's display to the programs it starts.
        std::ofstream(config) << "output HEADLESS-1 resolution 1366x768\n"
                                 "xwayland enable\n"
                                 "exec xhost +si:localuser:" << user << " && printenv DISPLAY > " << folder_
                              << "/display.tmp && mv " << folder_ << "/display.tmp " << folder_ << "/display\n";
        std::vector<std::string> args{"/usr/bin/env",          "XDG_RUNTIME_DIR=" + folder_, "HOME=" + folder_,
                                      "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",  "WLR_RENDERER=pixman"};
        if (root) args.insert(args.end(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        args.insert(args.end(), {"/usr/bin/sway", "-c", config});
        sway_ = std::make_unique<Process>(args);
        if (!WaitFor([&] { return !ReadFile(folder_ + "/display").empty(); })) return;
        std::string display = ReadFile(folder_ + "/display");
        display.erase(display.find_last_not_of('\n') + 1);
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("sway-ipc.", 0) == 0) ipc_ = entry.path().string();
            if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos)
                socket_ = entry.path().string();
        }
        if (!ipc_.empty() && !socket_.empty()) display_ = display;
    }
    ~SwaySession() {
        sway_.reset();
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // XWayland's display.
    const std::string& Display() const { return display_; }
    // The compositor's socket, a path for WAYLAND_DISPLAY.
    const std::string& Socket() const { return socket_; }
    std::string Log() const { return sway_ ? sway_->Output() : std::string(); }

    hid_test::CommandResult Msg(const std::vector<std::string>& args) const {
        std::vector<std::string> all{"/usr/bin/swaymsg", "-s", ipc_};
        all.insert(all.end(), args.begin(), args.end());
        return RunCommand(all);
    }
    // Waits until a window titled `title` is in sway's tree.
    bool WaitForWindow(const std::string& title) const {
        return WaitFor([&] { return Msg({"-t", "get_tree"}).output.find("\"name\": \"" + title + "\"") != std::string::npos; });
    }

private:
    std::string folder_, display_, socket_, ipc_;
    std::unique_ptr<Process> sway_;
};

}  // namespace hid_harness
