// The real Gaming, hid and virtual mouse on a private X server: Gaming
// starts the service, Apply reaches the mouse, the mouse's level button
// reaches the window, and the window closes when the service ends or the
// mouse goes away.
#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/e2e/session_harness.h"
#include "tests/service/hid_harness.h"

namespace {

namespace fs = std::filesystem;
using hid_harness::Process;
using hid_harness::WaitFor;
using hid_test::RunCommand;
using session_test::DefaultLayoutItem;
using session_test::HaveProgram;
using session_test::Program;
using session_test::XServer;

// The middle of the Apply button of the layout file in force (the default
// language's).
std::pair<int, int> ApplyPoint() {
    const skin::LayoutItem item = DefaultLayoutItem("MAIN", "11");
    return {(item.rect.left + item.rect.right) / 2, (item.rect.top + item.rect.bottom) / 2};
}

// The process of `program` whose environment names our runtime folder: the
// service that Gaming started for this test, and no other.
pid_t FindOurProcess(const std::string& program, const std::string& runtime) {
    pid_t found = -1;
    DIR* proc = ::opendir("/proc");
    if (!proc) return -1;
    while (dirent* e = ::readdir(proc)) {
        const pid_t pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/" + std::string(e->d_name) + "/exe", ec);
        if (ec || exe != fs::path(program)) continue;
        std::ifstream env("/proc/" + std::string(e->d_name) + "/environ", std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(env)), std::istreambuf_iterator<char>());
        if (all.find("XDG_RUNTIME_DIR=" + runtime + '\0') != std::string::npos) found = pid;
    }
    ::closedir(proc);
    return found;
}

class GamingEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveProgram("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        ASSERT_TRUE(mouse_.ready());
        ASSERT_FALSE(x_.Display().empty());
        root_ = folder_.Path();
        fs::create_directories(root_ + "/config");
        fs::create_directories(root_ + "/runtime");
        fs::permissions(root_ + "/runtime", fs::perms::owner_all);
        ::setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root_ + "/runtime").c_str(), 1);
        ::setenv("HOME", root_.c_str(), 1);
        ::setenv("FENNIMO_HID_EMULATOR", mouse_.socket().c_str(), 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        ::setenv("DISPLAY", x_.Display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("FENNIMO_DEBUG", "1", 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        gaming_ = std::make_unique<Process>(std::vector<std::string>{"/bin/sh", "-c", "exec \"$0\" 2>&1", Program("Gaming")});
        ASSERT_TRUE(WaitFor([&] { return gaming_->Output().find("painted\n") != std::string::npos; })) << gaming_->Output();
        ASSERT_TRUE(WaitFor([] { return Winmsg({"find", "Talvex_Fennimo_Hid"}) == 0; })) << "Gaming did not start hid";
        hid_ = FindOurProcess(Program("hid"), root_ + "/runtime");
        ASSERT_GT(hid_, 0);
        // The service has read the mouse back once it wrote its flag.
        ASSERT_TRUE(WaitFor([&] { return Text(SettingsFile()).find("\nDevice=1") != std::string::npos; }));
    }
    void TearDown() override {
        // A set-up that failed early may not have looked for the service yet.
        if (hid_ <= 0 && !root_.empty()) hid_ = FindOurProcess(Program("hid"), root_ + "/runtime");
        if (hid_ > 0 && ::kill(hid_, 0) == 0) ::kill(hid_, SIGKILL);
        gaming_.reset();
    }

    static int Winmsg(const std::vector<std::string>& args) {
        std::vector<std::string> all{Program("winmsg")};
        all.insert(all.end(), args.begin(), args.end());
        return RunCommand(all).status;
    }
    static std::string Text(const std::string& path) { return hid_harness::ReadFile(path); }
    std::string SettingsFile() const { return root_ + "/config/Talvex/Fennimo/Fennimo"; }

    // A real pointer click at a point of the main window.
    void ClickWindow(int x, int y) {
        const auto id = RunCommand({"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name", "^Talvex Fennimo$"});
        ASSERT_EQ(id.status, 0);
        const std::string window = id.output.substr(0, id.output.find('\n'));
        ASSERT_EQ(RunCommand({"/usr/bin/xdotool", "mousemove", "--sync", "--window", window, std::to_string(x), std::to_string(y)}).status, 0);
        ASSERT_EQ(RunCommand({"/usr/bin/xdotool", "click", "1"}).status, 0);
    }

    bool GamingEnds() { return gaming_->Wait(std::chrono::seconds(15)) != -1; }

    hid_test::VirtualMouse mouse_;
    XServer x_;
    struct Folder {
        Folder() {
            char pattern[] = "/tmp/fennimo-e2e-XXXXXX";
            path_ = ::mkdtemp(pattern);
        }
        ~Folder() {
            std::error_code ec;
            fs::remove_all(path_, ec);
        }
        const std::string& Path() const { return path_; }
        std::string path_;
    } folder_;
    std::string root_;
    std::unique_ptr<Process> gaming_;
    pid_t hid_ = -1;
};

TEST_F(GamingEndToEnd, ApplyReachesTheMouseAndLevelsReachTheWindow) {
    const std::string before = mouse_.DumpField("settings");
    // Report rate 125 on the live settings, then a real click on Apply.
    ASSERT_EQ(Winmsg({"post", "Talvex Fennimo", "1094", "0", "10006"}), 0);
    const auto apply = ApplyPoint();
    ClickWindow(apply.first, apply.second);
    EXPECT_TRUE(WaitFor([&] { return Text(SettingsFile()).find("POLLRATE_VALUE=0") != std::string::npos; }))
        << Text(SettingsFile());
    EXPECT_TRUE(WaitFor([&] { return mouse_.DumpField("settings") != before; }));

    ASSERT_EQ(mouse_.Command("level", {"5"}).status, 0);
    EXPECT_TRUE(WaitFor([&] { return gaming_->Output().find("message 1286 0 4\n") != std::string::npos; })) << gaming_->Output();

    // Ending the service ends the window.
    ASSERT_EQ(::kill(hid_, SIGTERM), 0);
    EXPECT_TRUE(GamingEnds()) << gaming_->Output();
}

TEST_F(GamingEndToEnd, UnpluggingTheMouseClosesTheWindow) {
    // The service takes a device change within a second of its read-back
    // for the same mouse, so the unplug comes later.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(mouse_.Command("unplug").status, 0);
    EXPECT_TRUE(GamingEnds()) << gaming_->Output();
}

}  // namespace
