#pragma once
// Runs the real hid program for a test: a private configuration and runtime
// folder, a copy of the program folder (so a fake Gaming can record that it
// was started), a virtual mouse, and winmsg for the messages.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "service/messages.h"
#include "service/sync.h"
#include "store/settings.h"
#include "tests/hid/virtual_mouse_process.h"

namespace hid_harness {

namespace fs = std::filesystem;
using hid_test::RunCommand;
using hid_test::Spawn;

inline std::string Winmsg() { return std::string(FENNIMO_PROGRAM_DIR) + "winmsg"; }

// Waits (polling) until `done` holds or the time is up.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A running program with its output collected in the background.
class Process {
public:
    Process(const std::vector<std::string>& args) {
        int out = -1;
        pid_ = Spawn(args, &out);
        if (pid_ > 0) {
            reader_ = std::thread([this, out] {
                char chunk[512];
                ssize_t n;
                while ((n = ::read(out, chunk, sizeof chunk)) > 0) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    output_.append(chunk, static_cast<std::size_t>(n));
                }
                ::close(out);
            });
        }
    }
    ~Process() {
        Stop(SIGKILL);
        if (reader_.joinable()) reader_.join();
    }
    pid_t pid() const { return pid_; }
    std::string Output() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return output_;
    }
    bool HasLine(const std::string& line) const {
        const std::string all = "\n" + Output();
        return all.find("\n" + line + "\n") != std::string::npos;
    }
    bool Running() {
        if (pid_ <= 0 || exited_) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            status_ = status;
            return false;
        }
        return true;
    }
    // Waits for the end; the raw wait status, or -1 when it did not end.
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        WaitFor([this] { return !Running(); }, limit);
        return exited_ ? status_ : -1;
    }
    int Stop(int signal = SIGTERM) {
        if (Running()) ::kill(pid_, signal);
        return Wait();
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
    mutable std::mutex mutex_;
    std::string output_;
    std::thread reader_;
};

class HidFixture {
public:
    explicit HidFixture(const std::vector<std::string>& mouseOptions = {}) : mouse_(mouseOptions) {
        char pattern[] = "/tmp/fennimo-hid-run-XXXXXX";
        root_ = ::mkdtemp(pattern);
        fs::create_directories(root_ + "/config/Talvex/Fennimo");
        fs::create_directories(root_ + "/runtime");
        fs::permissions(root_ + "/runtime", fs::perms::owner_all);
        fs::create_directories(root_ + "/program/Lan");
        fs::copy_file(std::string(FENNIMO_PROGRAM_DIR) + "hid", root_ + "/program/hid");
        // The helper that writes the GNOME settings for it.
        fs::copy_file(std::string(FENNIMO_PROGRAM_DIR) + "hid-gnome-mouse", root_ + "/program/hid-gnome-mouse");
        // A stand-in for the configuration program that only says it ran.
        const std::string gaming = root_ + "/program/Gaming";
        std::ofstream(gaming) << "#!/bin/sh\necho started >> \"" << GamingMarker() << "\"\n";
        fs::permissions(gaming, fs::perms::owner_all);
        ::setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root_ + "/runtime").c_str(), 1);
        ::setenv("HOME", root_.c_str(), 1);
        ::setenv("FENNIMO_HID_EMULATOR", mouse_.socket().c_str(), 1);
        // Never the user's desktop: settings stay in memory, no display,
        // no session bus unless a test brings its own.
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::unsetenv("FENNIMO_DEBUG");
    }
    ~HidFixture() {
        listener_.reset();
        hid_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    bool MouseReady() const { return mouse_.ready(); }
    const hid_test::VirtualMouse& mouse() const { return mouse_; }
    std::string Root() const { return root_; }
    std::string ProgramFolder() const { return root_ + "/program/"; }
    std::string SettingsFile() const { return root_ + "/config/Talvex/Fennimo/Fennimo"; }
    std::string GamingMarker() const { return root_ + "/gaming-started"; }
    // How often the stand-in Gaming was started.
    int GamingStarts() const {
        const std::string text = ReadFile(GamingMarker());
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
    std::string RuntimeFolder() const { return root_ + "/runtime/talvex-fennimo/"; }

    Process& StartListener() {
        listener_ = std::make_unique<Process>(std::vector<std::string>{Winmsg(), "listen", "Talvex Fennimo"});
        WaitFor([] { return RunCommand({Winmsg(), "find", "Talvex Fennimo"}).status == 0; });
        return *listener_;
    }
    Process* listener() { return listener_.get(); }

    // With `withLog`, the service's standard error joins its output, so a
    // test can read what it said and why.
    Process& StartHid(bool withLog = false) {
        std::vector<std::string> args{ProgramFolder() + "hid"};
        if (withLog) args = {"/bin/sh", "-c", "exec \"$0\" 2>&1", ProgramFolder() + "hid"};
        hid_ = std::make_unique<Process>(args);
        return *hid_;
    }
    Process* hid() { return hid_.get(); }

    // The flag that the service writes after each read-back.
    int DeviceFlag() const {
        const std::string text = ReadFile(SettingsFile());
        const auto at = text.find("\nDevice=");
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 8);
    }
    bool WaitDevice(int value) {
        const bool seen = WaitFor([&] { return DeviceFlag() == value; });
        deviceSeen_ = std::chrono::steady_clock::now();
        return seen;
    }
    // A device change soon after a read-back counts as one without asking
    // the mouse. hid writes the flag after the read-back has started that
    // guard, on the monotonic clock this process shares, so the guard has
    // run out for certain once its time has passed since the flag was last
    // seen (WaitDevice).
    bool WaitPastReadBackGuard() {
        const auto over = deviceSeen_ + std::chrono::milliseconds(service::SettingsSync::kReadBackGuardMs + 1);
        return WaitFor([&] { return std::chrono::steady_clock::now() >= over; });
    }
    // hid has handled everything sent to it before: it answers a question
    // only after the messages that came first (and after its start).
    bool Barrier() { return Send(messages::kQueryMouse).status == 0; }

    SettingsRecord Settings() const {
        SettingsRecord s = DefaultSettingsRecord();
        ReadSettings(SettingsFile(), s);
        ValidateSettings(s);
        return s;
    }

    hid_test::CommandResult Send(int msg) {
        return RunCommand({Winmsg(), "send", "Talvex_Fennimo_Hid", std::to_string(msg)});
    }

private:
    std::chrono::steady_clock::time_point deviceSeen_ = std::chrono::steady_clock::now();
    hid_test::VirtualMouse mouse_;
    std::string root_;
    std::unique_ptr<Process> hid_;
    std::unique_ptr<Process> listener_;
};

}  // namespace hid_harness
