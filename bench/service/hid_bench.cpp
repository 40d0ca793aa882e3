// The hid program as a whole: the apply round trip against the virtual
// mouse (as a ratio to the 300 ms pause the protocol needs), its resident
// memory after start, and its wake-ups while idle without a mouse, on an
// X11 desktop where it watches the focused window, and in a sway session
// where it also follows native Wayland windows.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <dirent.h>
#include <filesystem>

#include "platform/messaging/messaging.h"
#include "service/messages.h"
#include "service/protocol.h"
#include "store/programs.h"
#include "tests/service/desktop_session.h"

namespace {

using namespace hid_harness;
using namespace std::chrono_literals;

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "hid_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// A value of /proc/PID/status in kB (or the plain number), summed over the
// process's threads when `allThreads`.
long ProcStatus(pid_t pid, const std::string& key, bool allThreads) {
    std::vector<std::string> files;
    if (allThreads) {
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
        if (DIR* d = ::opendir(tasks.c_str())) {
            while (dirent* e = ::readdir(d))
                if (e->d_name[0] != '.') files.push_back(tasks + "/" + e->d_name + "/status");
            ::closedir(d);
        }
    } else {
        files.push_back("/proc/" + std::to_string(pid) + "/status");
    }
    long total = 0;
    for (const std::string& f : files) {
        const std::string text = ReadFile(f);
        const auto at = text.find("\n" + key + ":");
        if (at != std::string::npos) total += std::atol(text.c_str() + at + key.size() + 2);
    }
    return total;
}

void BM_ApplyRoundTrip(benchmark::State& state) {
    App();
    HidFixture f;
    f.StartHid();
    if (!f.MouseReady() || !f.WaitDevice(1)) {
        state.SkipWithError("hid or the virtual mouse did not start");
        return;
    }
    SettingsRecord s = f.Settings();
    int round = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A different profile every time, so every apply really changes the
        // mouse.
        s.profiles[s.activeProfile].levelValues[0] = 1 + round % 5;
        if (!WriteSettings(s, f.SettingsFile())) {
            state.ResumeTiming();
            state.SkipWithError("the settings file could not be written");
            break;
        }
        const auto expected = protocol::BuildButtonReport(f.Settings().profiles[s.activeProfile]);
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        const auto result = platform::SendMessage("Talvex_Fennimo_Hid", 1024 + 255, 0, 0);
        const auto end = std::chrono::steady_clock::now();
        seconds += std::chrono::duration<double>(end - start).count();

        state.PauseTiming();
        const std::string dump = f.mouse().Command("dump").output;
        const auto settings = protocol::BuildSettingsReport(f.Settings().profiles[s.activeProfile]);
        static const char digits[] = "0123456789ABCDEF";
        std::string hex;
        for (auto b : settings) hex += {digits[b >> 4], digits[b & 15]};
        const bool reached =
            result == messages::kApplied && dump.find("settings: " + hex) != std::string::npos && !expected.empty();
        ++round;
        state.ResumeTiming();
        if (!reached) {
            state.SkipWithError("the reports did not reach the mouse");
            break;
        }
    }
    const double mean = seconds / static_cast<double>(state.iterations());
    state.counters["ms"] = mean * 1000.0;
    state.counters["ratio_to_300ms"] = mean / 0.300;
}
BENCHMARK(BM_ApplyRoundTrip)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_ResidentMemoryAfterStart(benchmark::State& state) {
    HidFixture f;
    Process& hid = f.StartHid();
    if (!f.MouseReady() || !f.WaitDevice(1)) {
        state.SkipWithError("hid or the virtual mouse did not start");
        return;
    }
    std::this_thread::sleep_for(500ms);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ProcStatus(hid.pid(), "VmRSS", false));
    }
    state.counters["rss_MB"] = ProcStatus(hid.pid(), "VmRSS", false) / 1024.0;
    state.counters["threads"] = ProcStatus(hid.pid(), "Threads", false);
}
BENCHMARK(BM_ResidentMemoryAfterStart)->Iterations(1);

// Context switches of all threads over a few idle seconds, and the resident
// memory after them.
void MeasureIdle(benchmark::State& state, pid_t pid) {
    std::this_thread::sleep_for(1s);  // the start settles
    const int seconds = 5;
    double perSecond = 0;
    for (auto _ : state) {
        const long before = ProcStatus(pid, "voluntary_ctxt_switches", true) +
                            ProcStatus(pid, "nonvoluntary_ctxt_switches", true);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const long after = ProcStatus(pid, "voluntary_ctxt_switches", true) +
                           ProcStatus(pid, "nonvoluntary_ctxt_switches", true);
        perSecond = static_cast<double>(after - before) / seconds;
    }
    state.counters["wakeups_per_s"] = perSecond;
    // What stays resident once the service has idled.
    state.counters["idle_rss_MB"] = ProcStatus(pid, "VmRSS", false) / 1024.0;
    state.counters["threads"] = ProcStatus(pid, "Threads", false);
}

void IdleWakeups(benchmark::State& state, bool virtualMouseUnplugged) {
    HidFixture f(virtualMouseUnplugged ? std::vector<std::string>{"--unplugged"} : std::vector<std::string>{});
    if (!virtualMouseUnplugged) ::unsetenv("FENNIMO_HID_EMULATOR");  // the real hidraw backend
    Process& hid = f.StartHid();
    if (!f.WaitDevice(0)) {
        state.SkipWithError("hid did not start");
        return;
    }
    MeasureIdle(state, hid.pid());
}

// Binds `program` to profile 2, starts the service and measures it idle once
// the focused window's profile is in the mouse: the service answers 2 when
// asked which profile is live only after that transfer. `ready` says whether
// the session around it came up.
void MeasureIdleWhileFollowing(benchmark::State& state, HidFixture& f, const store::ProgramEntry& program, bool ready) {
    SettingsRecord s = DefaultSettingsRecord();
    ValidateSettings(s);
    s.profileCount = 2;
    store::SetPrograms(s.profiles[1], {program});
    if (!WriteSettings(s, f.SettingsFile())) {
        state.SkipWithError("the settings file could not be written");
        return;
    }
    Process& hid = f.StartHid();
    const bool switched = WaitFor([] {
        return RunCommand({Winmsg(), "send", "Talvex_Fennimo_Hid", "1282"}).output == "2\n";
    });
    if (!ready || !f.MouseReady() || !f.WaitDevice(1) || !switched) {
        state.SkipWithError("the session, hid or the virtual mouse did not start, or the focus was not followed");
        return;
    }
    MeasureIdle(state, hid.pid());
}

// With the mouse attached, on an X11 desktop (openbox, one focused xterm
// whose program a profile is bound to): the service watches the focus, and
// nothing changes.
void BM_IdleWakeupsWatchingFocus(benchmark::State& state) {
    HidFixture f;
    XServer x("1366x768x24", {"-noreset"});
    if (x.Display().empty()) {
        state.SkipWithError("no X server");
        return;
    }
    ::setenv("DISPLAY", x.Display().c_str(), 1);
    const std::unique_ptr<Process> wm = StartOpenbox();
    Process term({"/usr/bin/xterm", "-T", "BenchWin"});
    const std::string id = WaitForWindow("BenchWin");
    RunCommand({"/usr/bin/xdotool", "windowactivate", "--sync", id});
    MeasureIdleWhileFollowing(state, f, {std::filesystem::canonical("/usr/bin/xterm").string(), "XTerm"}, true);
    ::unsetenv("DISPLAY");
}
BENCHMARK(BM_IdleWakeupsWatchingFocus)->Iterations(1)->Unit(benchmark::kSecond);

// The same in a sway session, where the service also holds a connection to
// the compositor for its list of windows: one focused native Wayland window
// (a copy of the focus tests' small Qt program) whose program a profile is
// bound to, besides the XWayland display it watches.
void BM_IdleWakeupsWatchingNativeFocus(benchmark::State& state) {
    // Built with the tests only: a build without them has no window to focus.
    const std::string source = std::string(FENNIMO_BINARY_DIR) + "/tests/focus-native-window";
    if (!std::filesystem::exists(source)) {
        state.SkipWithError("no tests/focus-native-window: configure with the tests to build it");
        return;
    }
    HidFixture f;
    SwaySession sway;
    if (sway.Display().empty()) {
        state.SkipWithError("sway did not start");
        return;
    }
    ::setenv("DISPLAY", sway.Display().c_str(), 1);
    ::setenv("WAYLAND_DISPLAY", sway.Socket().c_str(), 1);
    const std::string game = f.Root() + "/native-game";
    std::filesystem::copy_file(source, game);
    Process window({"/usr/bin/env", "QT_QPA_PLATFORM=wayland", game, "BenchWin"});
    const bool shown = sway.WaitForWindow("BenchWin") && sway.Msg({"[title=\"^BenchWin$\"] focus"}).status == 0;
    MeasureIdleWhileFollowing(state, f, {game, "native-game"}, shown);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
}
BENCHMARK(BM_IdleWakeupsWatchingNativeFocus)->Iterations(1)->Unit(benchmark::kSecond);
void BM_IdleWakeupsNoMouseHidraw(benchmark::State& state) { IdleWakeups(state, false); }
void BM_IdleWakeupsVirtualMouseUnplugged(benchmark::State& state) { IdleWakeups(state, true); }
BENCHMARK(BM_IdleWakeupsNoMouseHidraw)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleWakeupsVirtualMouseUnplugged)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
BENCHMARK_MAIN();
