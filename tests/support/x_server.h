#pragma once
// A private X server for one test, on the first free display number (Xvfb
// reports it through -displayfd); it ends with the object, so tests never
// share a display. Display() is empty when it did not start.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// A display number that no server uses, for a test that starts its server
// only later (or again): it is held through the lock file X servers honour
// (naming this live process, so no other server takes the number) until the
// test lets go of it to start its own server there.
class ReservedDisplay {
public:
    ReservedDisplay() {
        for (int n = 100; n < 200 && number_ < 0; ++n) {
            struct stat st {};
            if (::stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) == 0) continue;
            number_ = n;
            if (!Hold()) number_ = -1;
        }
    }
    ~ReservedDisplay() { Release(); }
    ReservedDisplay(const ReservedDisplay&) = delete;
    ReservedDisplay& operator=(const ReservedDisplay&) = delete;

    // Empty when no number was free.
    std::string Display() const { return number_ < 0 ? std::string() : ":" + std::to_string(number_); }
    // Takes the number again (after the test's server ended); false when
    // another server has it.
    bool Hold() {
        if (number_ < 0 || held_) return held_;
        const int fd = ::open(LockFile().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
        if (fd < 0) return false;
        const std::string pid = std::string(10 - std::min<std::size_t>(10, std::to_string(::getpid()).size()), ' ') +
                                std::to_string(::getpid()) + "\n";
        held_ = ::write(fd, pid.data(), pid.size()) == static_cast<ssize_t>(pid.size());
        ::close(fd);
        if (!held_) ::unlink(LockFile().c_str());
        return held_;
    }
    void Release() {
        if (held_) ::unlink(LockFile().c_str());
        held_ = false;
    }

private:
    std::string LockFile() const { return "/tmp/.X" + std::to_string(number_) + "-lock"; }
    int number_ = -1;
    bool held_ = false;
};

}  // namespace testsupport
