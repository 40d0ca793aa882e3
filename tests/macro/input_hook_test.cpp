// The input hook as the macro editor uses it: the hook library's exports in
// the order the editor relies on, a library missing or missing exports, and
// the fake that editor tests feed events through.
#include <QCoreApplication>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "macro/input_hook.h"
#include "platform/dynlib/shared_library.h"
#include "tests/macro/fake_input_hook.h"

namespace {

// What the stand-in library at `path` has been asked so far.
std::string Calls(const std::string& path) {
    platform::SharedLibrary reader;  // the same loaded copy as the hook's
    if (!reader.Open(path)) return "<not loaded>";
    const auto calls = reinterpret_cast<const char* (*)()>(reader.Symbol("recorded_calls"));
    return calls ? calls() : "<no log>";
}

TEST(InputHook, CallsTheLibraryInTheEditorsOrder) {
    const std::string path = FENNIMO_HOOK_LIBRARY;
    auto hook = macro::LoadLibraryHook(path);
    ASSERT_TRUE(hook->Available());
    hook->Attach(7);
    EXPECT_EQ(Calls(path), "installhook 7;installmousehook 7;hookDlg 7;enablehook 0;enablemousehook 0;");
    hook->Enable(true);
    hook->Enable(false);
    // Attached again (after an in-place edit): only the two installs.
    hook->Attach(7);
    hook->Detach();
    hook->Detach();  // once only
    hook.reset();
    EXPECT_EQ(Calls(path),
              "installhook 7;installmousehook 7;hookDlg 7;enablehook 0;enablemousehook 0;"
              "enablehook 1;enablemousehook 1;enablehook 0;enablemousehook 0;"
              "installhook 7;installmousehook 7;removehook;removemousehook;");
}

TEST(InputHook, MissingLibraryOrExportsAreLeftOutAndLogged) {
    struct Case {
        const char* name;
        std::string path;
        bool available;
        const char* logged;
        std::string calls;
    };
    const std::vector<Case> cases = {
        {"no library", std::string(FENNIMO_BINARY_DIR) + "/no-such-libKelvra.so", false, "no input hook", ""},
        {"keys only", FENNIMO_HOOK_KEYS_ONLY_LIBRARY, true, "installmousehook",
         "installhook 3;hookDlg 3;enablehook 0;enablehook 1;removehook;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        auto hook = macro::LoadLibraryHook(c.path);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(hook->Available(), c.available);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        hook->Attach(3);
        hook->Enable(true);
        hook->Detach();
        if (c.available) {
            EXPECT_EQ(Calls(c.path), c.calls);
        }
    }
}

TEST(InputHook, FakePostsOnlyWhileEnabledAndInOrder) {
    // A runtime folder of this test's own for the window it registers.
    std::string runtime = (std::filesystem::temp_directory_path() / "fennimo-hook-XXXXXX").string();
    ASSERT_NE(::mkdtemp(runtime.data()), nullptr);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    int argc = 1;
    char name[] = "input_hook_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QObject context;
    std::vector<std::tuple<std::uint32_t, platform::WPARAM, platform::LPARAM>> got;
    const platform::HWND window =
        platform::RegisterWindow("input-hook-test", &context, [&](std::uint32_t m, platform::WPARAM w, platform::LPARAM l) {
            got.emplace_back(m, w, l);
            return 0;
        });
    macrotest::FakeInputHook hook;
    hook.Attach(window);
    EXPECT_FALSE(hook.Key(0x41, false));  // not enabled yet
    hook.Enable(true);
    EXPECT_TRUE(hook.Key(0xA0, false));          // left shift down
    EXPECT_TRUE(hook.Key(0x2E, true, true));     // Delete up, extended
    EXPECT_TRUE(hook.Mouse(0x20B, 1));           // back button down
    hook.Enable(false);
    EXPECT_FALSE(hook.Mouse(0x201));
    QCoreApplication::processEvents();
    const decltype(got) expected = {{macro::kHookEventMessage, 0xA0, 0x00},
                                    {macro::kHookEventMessage, 0x2E, 0x81},
                                    {macro::kHookEventMessage, 0x20B, 1}};
    EXPECT_EQ(got, expected);
    platform::UnregisterWindow(window);
    std::filesystem::remove_all(runtime);
}

}  // namespace
