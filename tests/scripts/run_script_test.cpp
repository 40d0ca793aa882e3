// scripts/run with the real programs of the build (Gaming on the offscreen
// platform, the hid that Gaming starts, the virtual mouse), in private
// configuration and runtime folders: the virtual mouse lives as long as the
// hid that uses it, Ctrl-C ends everything the command started, and an hid
// that an earlier run left behind is replaced.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "store/settings.h"
#include "tests/service/hid_harness.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using hid_harness::WaitFor;
using hid_test::RunCommand;

std::string Program(const std::string& name) { return std::string(FENNIMO_PROGRAM_DIR) + name; }

struct TestProcess {
    pid_t pid;
    std::string program;  // file name of the executable
};
std::vector<TestProcess> ProcessesOfThisTest();

// The command in a process group of its own, so that the test can do what
// Ctrl-C in a terminal does: signal the whole foreground group.
class RunCommandProcess {
public:
    RunCommandProcess() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        const std::string script = std::string(FENNIMO_SOURCE_DIR) + "/scripts/run";
        char* argv[] = {const_cast<char*>("/bin/bash"), const_cast<char*>(script.c_str()), nullptr};
        if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv, environ) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        const int out = fds[0];
        reader_ = std::thread([this, out] {
            char chunk[512];
            ssize_t n;
            while ((n = ::read(out, chunk, sizeof chunk)) > 0) {
                std::lock_guard lock(mutex_);
                output_.append(chunk, static_cast<std::size_t>(n));
            }
            ::close(out);
        });
    }
    ~RunCommandProcess() {
        if (Running()) {
            ::killpg(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        // hid, in a session of its own, holds the output pipe too.
        for (const auto& p : ProcessesOfThisTest()) ::kill(p.pid, SIGKILL);
        if (reader_.joinable()) reader_.join();
    }

    pid_t pid() const { return pid_; }
    std::string Output() const {
        std::lock_guard lock(mutex_);
        return output_;
    }
    bool Running() {
        if (pid_ <= 0 || exited_) return false;
        if (::waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
        return !exited_;
    }
    // Ctrl-C, or the end of a terminal (SIGKILL: the command cannot clean up).
    void SignalGroup(int signal) { ::killpg(pid_, signal); }
    // The exit status, or -1 when the command did not end in time or was
    // killed.
    int Wait(std::chrono::milliseconds limit = 30s) {
        WaitFor([this] { return !Running(); }, limit);
        return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = 0;
    mutable std::mutex mutex_;
    std::string output_;
    std::thread reader_;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string runtimeOfThisTest;
std::vector<pid_t> ignoredProcesses;

// The live processes (zombies have no environment) that run with this
// test's private runtime folder, those of ignoredProcesses apart.
std::vector<TestProcess> ProcessesOfThisTest() {
    std::vector<TestProcess> found;
    if (runtimeOfThisTest.empty()) return found;
    const std::string marker = std::string(1, '\0') + "XDG_RUNTIME_DIR=" + runtimeOfThisTest + '\0';
    const fs::path programFolder = fs::weakly_canonical(FENNIMO_PROGRAM_DIR "x").parent_path();
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return found;
    while (dirent* entry = ::readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0 || pid == ::getpid()) continue;
        if (std::find(ignoredProcesses.begin(), ignoredProcesses.end(), pid) != ignoredProcesses.end()) continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        const std::string environment = std::string(1, '\0') + ReadAll(folder + "/environ");
        if (environment.find(marker) == std::string::npos) continue;
        std::error_code error;
        const fs::path exe = fs::read_symlink(folder + "/exe", error);
        // Only programs of the build: not the command's shell or its helpers.
        if (!error && exe.parent_path() == programFolder) found.push_back({pid, exe.filename().string()});
    }
    ::closedir(proc);
    return found;
}

// The programs the run started and keeps running. hid's desktop-settings
// helper lives only while it writes one apply's values, so it may or may not
// be caught; whether everything ended is asked of ProcessesOfThisTest, which
// still counts it.
std::vector<std::string> Programs(const std::vector<TestProcess>& processes) {
    std::vector<std::string> names;
    for (const auto& p : processes)
        if (p.program != "hid-gnome-mouse") names.push_back(p.program);
    std::sort(names.begin(), names.end());
    return names;
}

pid_t Find(const std::vector<TestProcess>& processes, const std::string& program) {
    for (const auto& p : processes) {
        if (p.program == program) return p.pid;
    }
    return -1;
}

class RunScript : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/fennimo-run-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ + "/config");
        fs::create_directories(root_ + "/runtime");
        fs::permissions(root_ + "/runtime", fs::perms::owner_all);
        ::setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root_ + "/runtime").c_str(), 1);
        runtimeOfThisTest = root_ + "/runtime";
        ignoredProcesses.clear();
        ::setenv("HOME", root_.c_str(), 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("FENNIMO_RUN_PROGRAM_DIR", FENNIMO_PROGRAM_DIR, 1);
        ::setenv("FENNIMO_RUN_VIRTUAL", "1", 1);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "FENNIMO_HID_EMULATOR",
                                 "FENNIMO_DEBUG", "FENNIMO_RUN_SESSION"}) {
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        // Whatever a failed test left running, hid (in a session of its
        // own) included.
        for (const auto& p : ProcessesOfThisTest()) ::kill(p.pid, SIGKILL);
        runtimeOfThisTest.clear();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    std::unique_ptr<RunCommandProcess> Start() { return std::make_unique<RunCommandProcess>(); }

    std::string Runtime() const { return root_ + "/runtime/talvex-fennimo/"; }
    std::string Socket() const { return Runtime() + "virtual-mouse.sock"; }
    std::string SettingsFile() const { return root_ + "/config/Talvex/Fennimo/Fennimo"; }

    static bool WindowExists(const std::string& title) {
        return RunCommand({Program("winmsg"), "find", title}).status == 0;
    }
    hid_test::CommandResult Mouse(const std::string& command) const {
        return RunCommand({Program("virtual-mouse"), command, "--socket", Socket()});
    }
    bool DeviceFlagIs(int value) const {
        return ReadAll(SettingsFile()).find("\nDevice=" + std::to_string(value)) != std::string::npos;
    }
    // Nobody holds hid's instance lock.
    bool HidLockFree() const {
        const int fd = ::open((Runtime() + "Talvex_Fennimo_Hid.lock").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return true;
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    }

    // Gaming is up, has started hid, and hid has read the virtual mouse back.
    testing::AssertionResult WaitUntilUp(RunCommandProcess& run) {
        const bool up = WaitFor(
            [&] { return WindowExists("Talvex Fennimo") && WindowExists("Talvex_Fennimo_Hid") && DeviceFlagIs(1); },
            90s);
        if (!up) return testing::AssertionFailure() << "not up; the command said:\n" << run.Output();
        return testing::AssertionSuccess();
    }

    std::string root_;
};

TEST_F(RunScript, CtrlCEndsEverythingItStartedAndOnlyThat) {
    // Somebody else's process of the same programs is left alone.
    hid_test::VirtualMouse other;
    ASSERT_TRUE(other.ready());
    ignoredProcesses.push_back(other.pid());

    auto run = Start();
    ASSERT_TRUE(WaitUntilUp(*run));
    EXPECT_EQ(Programs(ProcessesOfThisTest()), (std::vector<std::string>{"Gaming", "hid", "virtual-mouse"}))
        << run->Output();

    run->SignalGroup(SIGINT);
    EXPECT_EQ(run->Wait(), 130) << run->Output();
    EXPECT_TRUE(ProcessesOfThisTest().empty()) << run->Output();
    EXPECT_TRUE(HidLockFree());
    EXPECT_FALSE(fs::exists(Socket()));
    EXPECT_EQ(other.Command("dump").status, 0);
}

TEST_F(RunScript, TheVirtualMouseLivesAsLongAsTheHidThatUsesIt) {
    auto run = Start();
    ASSERT_TRUE(WaitUntilUp(*run));
    // A device change within a second of a read-back counts as success
    // without asking the mouse, so the unplug comes later.
    std::this_thread::sleep_for(1100ms);

    // Unplugging closes Gaming; hid and the mouse stay, and so does the
    // command, so that plugging the mouse in again can be tried.
    ASSERT_EQ(Mouse("unplug").status, 0);
    ASSERT_TRUE(WaitFor([&] { return Find(ProcessesOfThisTest(), "Gaming") < 0; }, 30s)) << run->Output();
    ASSERT_TRUE(WaitFor([&] { return run->Output().find("keeps running") != std::string::npos; }))
        << run->Output();
    EXPECT_TRUE(run->Running());
    EXPECT_EQ(Programs(ProcessesOfThisTest()), (std::vector<std::string>{"hid", "virtual-mouse"}));
    ASSERT_TRUE(WriteDeviceFlag(SettingsFile(), 0));
    ASSERT_EQ(Mouse("plug").status, 0);
    EXPECT_TRUE(WaitFor([&] { return DeviceFlagIs(1); })) << "hid did not read the mouse back";

    // When that hid ends (here as at the end of a session), so does the
    // command, and the mouse with it.
    const pid_t hid = Find(ProcessesOfThisTest(), "hid");
    ASSERT_GT(hid, 0);
    ::kill(hid, SIGTERM);
    EXPECT_EQ(run->Wait(), 0) << run->Output();
    EXPECT_TRUE(ProcessesOfThisTest().empty());
    EXPECT_FALSE(fs::exists(Socket()));
}

TEST_F(RunScript, AnHidThatAnEarlierRunLeftBehindIsReplaced) {
    auto first = Start();
    ASSERT_TRUE(WaitUntilUp(*first));
    const pid_t stale = Find(ProcessesOfThisTest(), "hid");
    ASSERT_GT(stale, 0);
    // The terminal went away without a chance to clean up: hid, in a
    // session of its own, stays behind.
    first->SignalGroup(SIGKILL);
    first->Wait();
    ASSERT_TRUE(WaitFor([&] { return Programs(ProcessesOfThisTest()) == std::vector<std::string>{"hid"}; }));
    ASSERT_TRUE(WriteDeviceFlag(SettingsFile(), 0));

    auto second = Start();
    ASSERT_TRUE(WaitUntilUp(*second));
    EXPECT_NE(second->Output().find("left behind by an earlier run"), std::string::npos) << second->Output();
    const auto now = ProcessesOfThisTest();
    EXPECT_EQ(Programs(now), (std::vector<std::string>{"Gaming", "hid", "virtual-mouse"}));
    EXPECT_NE(Find(now, "hid"), stale);

    second->SignalGroup(SIGINT);
    EXPECT_EQ(second->Wait(), 130) << second->Output();
    EXPECT_TRUE(ProcessesOfThisTest().empty());
    EXPECT_TRUE(HidLockFree());
}

}  // namespace
