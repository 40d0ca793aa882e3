// The capture thread on stand-in input devices (pipes carrying the kernel's
// input_event records), and how the sources are chosen when none is usable.
#include <fcntl.h>
#include <linux/input.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/hook/capture.h"

namespace {

using platform::hook::Capture;
using platform::hook::HookEvent;
using platform::hook::Sources;

// A device the test writes events into.
struct PipeDevice {
    int read = -1, write = -1;
    PipeDevice() {
        int fds[2];
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~PipeDevice() {
        if (write >= 0) ::close(write);
    }
    void Send(unsigned short type, unsigned short code, int value) {
        input_event e{};
        e.type = type;
        e.code = code;
        e.value = value;
        ASSERT_EQ(::write(write, &e, sizeof e), static_cast<ssize_t>(sizeof e));
    }
    void Key(unsigned short code, int value) {
        Send(EV_KEY, code, value);
        Send(EV_SYN, SYN_REPORT, 0);
    }
    void Close() {
        ::close(write);
        write = -1;
    }
};

class CaptureOnPipes : public testing::Test {
protected:
    // Two devices (a keyboard and a mouse); the capture owns their read ends.
    void SetUp() override {
        ASSERT_GE(keyboard.read, 0);
        ASSERT_GE(mouse.read, 0);
        Sources sources;
        sources.devices.push_back({keyboard.read, "keyboard"});
        sources.devices.push_back({mouse.read, "mouse"});
        capture = std::make_unique<Capture>(std::move(sources), [this](const HookEvent& e) {
            std::lock_guard lock(mutex);
            got.push_back(e);
        });
        ASSERT_EQ(capture->SourcesInUse(), platform::hook::kInputDeviceSource);
    }
    std::vector<HookEvent> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(got, {});
    }

    PipeDevice keyboard, mouse;
    std::mutex mutex;
    std::vector<HookEvent> got;
    std::unique_ptr<Capture> capture;
};

TEST_F(CaptureOnPipes, DeliversTransitionsInOrderWithoutRepeatsOrOtherEvents) {
    capture->Enable(true, true);
    keyboard.Key(KEY_LEFTSHIFT, 1);
    keyboard.Key(KEY_LEFTSHIFT, 2);  // auto-repeat
    keyboard.Key(KEY_LEFTSHIFT, 2);
    keyboard.Key(KEY_RIGHT, 1);
    keyboard.Key(KEY_RIGHT, 0);
    keyboard.Key(KEY_POWER, 1);  // no virtual key
    keyboard.Key(KEY_LEFTSHIFT, 0);
    mouse.Send(EV_REL, REL_X, 5);
    mouse.Key(BTN_SIDE, 1);
    mouse.Key(BTN_SIDE, 0);
    mouse.Key(BTN_TOUCH, 1);
    mouse.Key(BTN_EXTRA, 1);
    mouse.Send(EV_MSC, MSC_SCAN, 0x90004);
    mouse.Key(BTN_EXTRA, 0);
    capture->Enable(true, true);  // everything written so far has been read
    const std::vector<HookEvent> expected = {
        {false, 0xA0, 0x00}, {false, 0x27, 0x01}, {false, 0x27, 0x81}, {false, 0xA0, 0x80},
        {true, 0x20B, 1},    {true, 0x20C, 1},    {true, 0x20B, 2},    {true, 0x20C, 2},
    };
    EXPECT_EQ(Take(), expected);
}

TEST_F(CaptureOnPipes, SwitchesKeysAndButtonsApartAndDropsWhatCameWhileOff) {
    struct Step {
        const char* name;
        bool keys, buttons;  // the switch after the events
        std::vector<HookEvent> expected;
    };
    // Each step presses A and the left button, then switches; what was
    // pressed before a switch goes by the setting before it.
    const Step steps[] = {
        {"both off (the start)", true, false, {}},
        {"keys only", false, true, {{false, 'A', 0}, {false, 'A', 0x80}}},
        {"buttons only", true, true, {{true, 0x201, 0}, {true, 0x202, 0}}},
        {"both", false, false, {{false, 'A', 0}, {false, 'A', 0x80}, {true, 0x201, 0}, {true, 0x202, 0}}},
        {"both off again", true, true, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        keyboard.Key(KEY_A, 1);
        keyboard.Key(KEY_A, 0);
        mouse.Key(BTN_LEFT, 1);
        mouse.Key(BTN_LEFT, 0);
        capture->Enable(step.keys, step.buttons);
        // The devices are read in the order they were opened: the keyboard's
        // events of one wake-up come before the mouse's.
        EXPECT_EQ(Take(), step.expected);
    }
}

TEST_F(CaptureOnPipes, ADeviceThatGoesAwayIsDroppedAndTheOthersGoOn) {
    capture->Enable(true, true);
    testing::internal::CaptureStderr();
    keyboard.Close();
    capture->Enable(true, true);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("stopped reading keyboard: closed"), std::string::npos) << log;
    mouse.Key(BTN_MIDDLE, 1);
    capture->Enable(true, true);
    EXPECT_EQ(Take(), (std::vector<HookEvent>{{true, 0x207, 0}}));
}

TEST_F(CaptureOnPipes, EndingTheCaptureClosesItsDevices) {
    capture->Enable(true, true);
    keyboard.Key(KEY_A, 1);
    capture.reset();
    EXPECT_EQ(::fcntl(keyboard.read, F_GETFD), -1);
    EXPECT_EQ(::fcntl(mouse.read, F_GETFD), -1);
}

TEST(CaptureSources, NoSourceSaysWhyForEachPlace) {
    namespace fs = std::filesystem;
    std::string root = (fs::temp_directory_path() / "fennimo-hook-sources-XXXXXX").string();
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    const std::string empty = root + "/empty", plain = root + "/plain";
    fs::create_directories(empty);
    fs::create_directories(plain);
    std::ofstream(plain + "/event0") << "not a device";
    std::ofstream(plain + "/mouse0") << "not an event node";

    struct Case {
        const char* name;
        platform::hook::SourceOptions options;
        std::vector<std::string> logged;
    };
    const Case cases[] = {
        {"no display, no folder", {"", root + "/missing", false, true},
         {"no X display (DISPLAY is not set)", root + "/missing: No such file or directory"}},
        {"no display, empty folder", {"", empty, true, true}, {"no X display", "no input device in " + empty}},
        {"display that cannot be opened, only non-devices", {"unix:/nonexistent/fennimo-display", plain, false, true},
         {"cannot open the X display unix:/nonexistent/fennimo-display",
          "no input device with keys or buttons in " + plain}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        const Sources sources = platform::hook::OpenSources(c.options);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(sources.Bits(), 0u);
        EXPECT_NE(log.find("input hook: no source of key and button events"), std::string::npos) << log;
        for (const std::string& part : c.logged) EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;

        // Asked quietly, it says nothing.
        platform::hook::SourceOptions quiet = c.options;
        quiet.log = false;
        testing::internal::CaptureStderr();
        EXPECT_EQ(platform::hook::OpenSources(quiet).Bits(), 0u);
        const std::string quietLog = testing::internal::GetCapturedStderr();
        EXPECT_EQ(quietLog.find("input hook"), std::string::npos) << quietLog;

        // A capture without a source runs no thread and takes switches.
        Capture capture(platform::hook::OpenSources(quiet), [](const HookEvent&) { FAIL() << "delivered"; });
        EXPECT_EQ(capture.SourcesInUse(), 0u);
        capture.Enable(true, true);
    }
    fs::remove_all(root);
}

}  // namespace
