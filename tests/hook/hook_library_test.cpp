// The built libKelvra.so as the macro editor uses it, on a private X server:
// loaded from the program folder, posting through this process's messaging
// to a registered window, with xdotool pressing keys and buttons.
#include <QCoreApplication>

#include <dirent.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "macro/input_hook.h"
#include "platform/hook/library.h"
#include "platform/messaging/messaging.h"
#include "tests/support/x_server.h"

namespace {

using Message = std::tuple<std::uint32_t, platform::WPARAM, platform::LPARAM>;
constexpr std::uint32_t kKey = platform::hook::kHookEventMessage;
constexpr std::uint32_t kButton = platform::hook::kHookEventMessage2;

std::string LibraryPath() { return std::string(FENNIMO_PROGRAM_DIR) + platform::hook::kHookLibraryName; }

std::size_t Count(const char* folder) {
    std::size_t n = 0;
    if (DIR* dir = ::opendir(folder)) {
        while (::readdir(dir)) ++n;
        ::closedir(dir);
    }
    return n;
}

class HookLibrary : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
        ::setenv("DISPLAY", server.Display().c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("FENNIMO_INPUT_DEVICES");
        runtime = (std::filesystem::temp_directory_path() / "fennimo-hooklib-XXXXXX").string();
        ASSERT_NE(::mkdtemp(runtime.data()), nullptr);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        app = std::make_unique<QCoreApplication>(argc, argv);
        window = platform::RegisterWindow("hook-library-test", &context,
                                          [this](std::uint32_t m, platform::WPARAM w, platform::LPARAM l) {
                                              got.emplace_back(m, w, l);
                                              return 0;
                                          });
        ASSERT_NE(window, 0u);
    }
    void TearDown() override {
        platform::UnregisterWindow(window);
        app.reset();
        std::filesystem::remove_all(runtime);
    }

    void Xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "/usr/bin/xdotool");
        const auto result = hid_test::RunCommand(args);
        ASSERT_EQ(result.status, 0) << result.output;
    }

    // Runs the event loop until `last` has arrived (at most ten seconds);
    // returns everything received and starts afresh.
    std::vector<Message> Until(const Message& last) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((got.empty() || got.back() != last) && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::exchange(got, {});
    }

    // The library's probe and capture connect and disconnect.
    testsupport::XServer server{"1920x1080x24", {"-noreset"}};
    std::string runtime;
    int argc = 1;
    char name[18] = "hook_library_test";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    QObject context;
    platform::HWND window = 0;
    std::vector<Message> got;
};

TEST_F(HookLibrary, PostsEveryKeyAndButtonTransitionInOrder) {
    testing::internal::CaptureStderr();
    auto hook = macro::LoadLibraryHook(LibraryPath(), &platform::PostMessage);
    ASSERT_TRUE(hook->Available());
    hook->Attach(window);
    hook->Enable(true);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("input hook: capturing key and button events from the X display " + server.Display()),
              std::string::npos)
        << log;

    // xdotool types a right-hand modifier together with the first key of its
    // modifier (the left one), so those appear as well.
    Xdotool({"key", "Shift_R"});
    Xdotool({"key", "Right", "key", "Delete", "key", "a"});
    Xdotool({"keydown", "Control_R", "key", "KP_Enter", "keyup", "Control_R"});
    Xdotool({"click", "1", "click", "2", "click", "3", "click", "4", "click", "5", "click", "8", "click", "9"});
    Xdotool({"key", "Escape"});
    const std::vector<Message> expected = {
        {kKey, 0xA0, 0x00},   {kKey, 0xA1, 0x00},    // left and right shift
        {kKey, 0xA0, 0x80},   {kKey, 0xA1, 0x80},
        {kKey, 0x27, 0x01},   {kKey, 0x27, 0x81},    // Right arrow, extended
        {kKey, 0x2E, 0x01},   {kKey, 0x2E, 0x81},    // Delete, extended
        {kKey, 'A', 0x00},    {kKey, 'A', 0x80},
        {kKey, 0xA2, 0x00},   {kKey, 0xA3, 0x01},    // left Ctrl, right Ctrl (extended)
        {kKey, 0x0D, 0x01},   {kKey, 0x0D, 0x81},    // keypad Enter, extended
        {kKey, 0xA2, 0x80},   {kKey, 0xA3, 0x81},
        {kButton, 0x201, 0},  {kButton, 0x202, 0},   // left
        {kButton, 0x207, 0},  {kButton, 0x208, 0},   // middle
        {kButton, 0x204, 0},  {kButton, 0x205, 0},   // right; the wheel (4, 5) gives nothing
        {kButton, 0x20B, 1},  {kButton, 0x20C, 1},   // back
        {kButton, 0x20B, 2},  {kButton, 0x20C, 2},   // forward
        {kKey, 0x1B, 0x00},   {kKey, 0x1B, 0x80},
    };
    EXPECT_EQ(Until(expected.back()), expected);
    hook->Detach();
}

TEST_F(HookLibrary, NothingArrivesWhileDisabledOrAfterRemove) {
    const std::size_t threads = Count("/proc/self/task"), fds = Count("/proc/self/fd");
    auto hook = macro::LoadLibraryHook(LibraryPath(), &platform::PostMessage);
    hook->Attach(window);  // disabled until enabled
    Xdotool({"key", "a", "click", "1"});
    hook->Enable(true);
    Xdotool({"key", "b"});
    EXPECT_EQ(Until({kKey, 'B', 0x80}), (std::vector<Message>{{kKey, 'B', 0}, {kKey, 'B', 0x80}}));

    hook->Enable(false);
    Xdotool({"key", "c", "click", "3"});
    hook->Enable(true);
    Xdotool({"key", "d"});
    EXPECT_EQ(Until({kKey, 'D', 0x80}), (std::vector<Message>{{kKey, 'D', 0}, {kKey, 'D', 0x80}}));

    // Removed: the capture thread and the display connection are gone.
    hook->Detach();
    EXPECT_EQ(Count("/proc/self/task"), threads);
    EXPECT_EQ(Count("/proc/self/fd"), fds);
    Xdotool({"key", "e", "click", "1"});
    // Attached again, the capture starts afresh: the marker arrives alone.
    hook->Attach(window);
    hook->Enable(true);
    Xdotool({"key", "f"});
    EXPECT_EQ(Until({kKey, 'F', 0x80}), (std::vector<Message>{{kKey, 'F', 0}, {kKey, 'F', 0x80}}));
    hook->Detach();
}

TEST_F(HookLibrary, AvailableOnlyWithASourceAndAWayToPost) {
    std::string empty = runtime + "/no-devices";
    std::filesystem::create_directories(empty);
    struct Case {
        const char* name;
        bool display;
        bool wayland;
        platform::hook::hook_exports::PostFunction post;
        bool available;
        std::string logged;  // on attach
    };
    const Case cases[] = {
        {"X display", true, false, &platform::PostMessage, true, "from the X display " + server.Display()},
        {"Wayland session without readable devices: the X display", true, true, &platform::PostMessage, true,
         "from the X display " + server.Display()},
        {"no display, no devices", false, false, &platform::PostMessage, false,
         "no source of key and button events: no X display (DISPLAY is not set); no input device in " + empty},
        {"no post function", true, false, nullptr, false, "the program gave no way to post events"},
    };
    ::setenv("FENNIMO_INPUT_DEVICES", empty.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.display)
            ::setenv("DISPLAY", server.Display().c_str(), 1);
        else
            ::unsetenv("DISPLAY");
        if (c.wayland)
            ::setenv("WAYLAND_DISPLAY", "wayland-fennimo-test-none", 1);
        else
            ::unsetenv("WAYLAND_DISPLAY");
        auto hook = macro::LoadLibraryHook(LibraryPath(), c.post);
        EXPECT_EQ(hook->Available(), c.available);
        testing::internal::CaptureStderr();
        hook->Attach(window);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(hook->Available(), c.available);  // now from the running capture
        hook->Enable(true);
        hook->Detach();
    }
}

TEST_F(HookLibrary, TheDisplayGoingAwayEndsCaptureButNotTheProgram) {
    auto own = std::make_unique<testsupport::XServer>("1920x1080x24", std::vector<std::string>{"-noreset"});
    ASSERT_FALSE(own->Display().empty());
    ::setenv("DISPLAY", own->Display().c_str(), 1);
    auto hook = macro::LoadLibraryHook(LibraryPath(), &platform::PostMessage);
    hook->Attach(window);
    hook->Enable(true);
    testing::internal::CaptureStderr();
    own.reset();
    hook->Enable(false);  // the switch meets the broken connection
    hook->Enable(true);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("input hook: lost the X display"), std::string::npos) << log;
    hook->Detach();
    EXPECT_TRUE(got.empty());
}

TEST(HookLibraryExports, OnlyTheHookFunctionsLeaveTheLibrary) {
    const auto result = hid_test::RunCommand({"/usr/bin/nm", "-D", "--defined-only", "--format=just-symbols", LibraryPath()});
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.output,
              "enablehook\nenablemousehook\nhookDlg\nhooksources\ninstallhook\ninstallmousehook\n"
              "removehook\nremovemousehook\nsethookpost\n");
}

}  // namespace
