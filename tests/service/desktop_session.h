#pragma once
// The pieces of a desktop session that a test brings up for itself: a
// private session bus and, for graphical programs, a private X display.
// Both end with the object, so tests never share them.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/service/hid_harness.h"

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

// An Xvfb server on the first free display number; Display() is empty when
// it did not start.
class XServer {
public:
    XServer(int width, int height) {
        int out = -1;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        pid_ = hid_test::Spawn({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"}, &out);
        if (pid_ < 0) return;
        std::string number;
        char c;
        while (::read(out, &c, 1) == 1 && c != '\n') number.push_back(c);
        ::close(out);
        if (!number.empty()) display_ = ":" + number;
    }
    ~XServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace hid_harness
