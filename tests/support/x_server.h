#pragma once
// A private X server for one test, on the first free display number (Xvfb
// reports it through -displayfd); it ends with the object, so tests never
// share a display. Display() is empty when it did not start.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/hid/virtual_mouse_process.h"

namespace testsupport {

class XServer {
public:
    // `extra` arguments go to Xvfb as they are (e.g. "-noreset", for tests
    // whose connections come and go: a server without clients resets and
    // refuses connections for a moment).
    explicit XServer(const std::string& screen = "1920x1080x24", const std::vector<std::string>& extra = {}) {
        int out = -1;
        std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = hid_test::Spawn(args, &out);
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
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace testsupport
