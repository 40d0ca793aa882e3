// Gaming's start-up against an empty Qt window of the same size (process
// start until the first frame is on a private X server), with the memory it
// holds once all its pictures are decoded and once every page was shown, and
// a full repaint of the main window on the offscreen platform.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "mainwindow/layout_keys.h"
#include "mainwindow/mzcfg_dlg.h"
#include "platform/paths/paths.h"
#include "skin/language.h"
#include "skin/layout_entry.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

pid_t Spawn(const std::vector<std::string>& args, int* output) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    if (output) {
        if (::pipe(fds) != 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
    }
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        ::close(fds[1]);
        *output = fds[0];
    }
    return error == 0 ? pid : -1;
}

// Reads `output` until `line` has come, for at most `ms` milliseconds.
bool WaitForLine(int output, std::string& text, const std::string& line, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char c;
    while (text.find(line) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{output, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        if (::read(output, &c, 1) != 1) return false;
        text.push_back(c);
    }
    return true;
}

// A "VmRSS"-style field of a process's status, in megabytes (-1 if absent).
double StatusMegabytes(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) != 0) continue;
        std::istringstream value(line.substr(field.size() + 1));
        double kilobytes = -1;
        value >> kilobytes;
        return kilobytes < 0 ? -1 : kilobytes / 1024.0;
    }
    return -1;
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Private folders for the benchmark's runs.
std::string PrivateRoot() {
    static const std::string root = [] {
        char pattern[] = "/tmp/fennimo-bench-gaming-XXXXXX";
        std::string r = ::mkdtemp(pattern);
        fs::create_directories(r + "/config");
        fs::create_directories(r + "/runtime");
        fs::permissions(r + "/runtime", fs::perms::owner_all);
        ::setenv("XDG_CONFIG_HOME", (r + "/config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (r + "/runtime").c_str(), 1);
        ::setenv("HOME", r.c_str(), 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        return r;
    }();
    return root;
}

// A private X server, session bus and stand-in service for the starts.
class Desktop {
public:
    Desktop() {
        PrivateRoot();
        int xout = -1;
        // -noreset: a desktop's X server has other clients, so it does not
        // reset (and compile its keymaps again) whenever a program exits.
        x_ = Spawn({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"},
                   &xout);
        // The display number is the first line of digits; the server's
        // warnings (a display that another program holds, ...) share the pipe.
        std::string number, line;
        char c;
        while (number.empty() && xout >= 0 && ::read(xout, &c, 1) == 1) {
            if (c != '\n') {
                line.push_back(c);
                continue;
            }
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) number = line;
            line.clear();
        }
        if (xout >= 0) ::close(xout);
        if (x_ < 0 || number.empty()) {
            error_ = "Xvfb did not start";
            return;
        }
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        // A desktop session has a session bus; without one Qt's first use of
        // it would launch a bus of its own in the middle of the measurement.
        int busOut = -1;
        bus_ = Spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}, &busOut);
        std::string address;
        while (busOut >= 0 && ::read(busOut, &c, 1) == 1 && c != '\n') address.push_back(c);
        if (busOut >= 0) ::close(busOut);
        if (bus_ < 0 || address.empty()) {
            error_ = "dbus-daemon did not start";
            return;
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        ::setenv("FENNIMO_DEBUG", "1", 1);
        // A listener stands in for the service, so Gaming does not start one.
        service_ = Spawn({std::string(FENNIMO_PROGRAM_DIR) + "winmsg", "listen", "Talvex_Fennimo_Hid"}, nullptr);
        ::usleep(300000);
    }
    ~Desktop() {
        Stop(service_);
        Stop(bus_);
        Stop(x_);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    const std::string& Error() const { return error_; }

private:
    pid_t x_ = -1, bus_ = -1, service_ = -1;
    std::string error_;
};

// One program started until its first frame is on the screen.
struct Start {
    pid_t pid = -1;
    int output = -1;
    std::string text;
    double milliseconds = 0;
    bool painted = false;

    explicit Start(const std::vector<std::string>& args) {
        const auto begin = std::chrono::steady_clock::now();
        pid = Spawn(args, &output);
        painted = pid > 0 && WaitForLine(output, text, "painted\n", 30000);
        milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    }
    ~Start() {
        if (output >= 0) ::close(output);
        Stop(pid);
    }
    double ResidentMegabytes() const { return StatusMegabytes(pid, "VmRSS"); }
};

std::string Command(const std::string& line) {
    std::string out;
    if (FILE* pipe = ::popen(line.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

// The main window's X id, or empty.
std::string MainWindow() {
    const std::string ids = Command("xdotool search --sync --onlyvisible --name '^Talvex Fennimo$' 2>/dev/null");
    return ids.substr(0, ids.find('\n'));
}

// The middle of a main-window control of the first start's layout file.
std::pair<int, int> MainControl(int key) {
    platform::SetProgramFolderForTesting(FENNIMO_PROGRAM_DIR);
    const skin::LayoutItem item = skin::ParseLayoutItem(
        skin::ReadLayoutValue(skin::LayoutFilePath(2), mainwindow::layout::kMain, std::to_string(key)));
    return {(item.rect.left + item.rect.right) / 2, (item.rect.top + item.rect.bottom) / 2};
}

// Gaming's start against an empty Qt window of the same size, started in
// turns on one X server, so that both see the same machine at the same
// moment: the figure that matters is the ratio. Memory is read once the
// pictures beyond the first frame are decoded, and again once every page
// has been shown (clicked like a user does).
void StartAgainstEmptyWindow(benchmark::State& state) {
    Desktop desktop;
    if (!desktop.Error().empty()) {
        state.SkipWithError(desktop.Error().c_str());
        return;
    }
    const std::string gaming = std::string(FENNIMO_PROGRAM_DIR) + "Gaming";
    // A first start of each, not counted: it fills the caches every later
    // start finds (fonts, the shader-free X paths), and gives the size.
    std::string width = "1180", height = "700";
    {
        Start warm({gaming, "-platform", "xcb"});
        const std::string window = MainWindow();
        const std::string geometry = window.empty() ? "" : Command("xdotool getwindowgeometry --shell " + window);
        const auto value = [&](const std::string& key) {
            const auto at = geometry.find(key + "=");
            return at == std::string::npos ? std::string() : geometry.substr(at + key.size() + 1, geometry.find('\n', at) - at - key.size() - 1);
        };
        if (!value("WIDTH").empty()) width = value("WIDTH");
        if (!value("HEIGHT").empty()) height = value("HEIGHT");
    }
    { Start warm({FENNIMO_EMPTY_WINDOW, width, height, "-platform", "xcb"}); }

    const std::vector<int> tabs = {mainwindow::layout::kTabPerformance, mainwindow::layout::kTabLighting,
                                   mainwindow::layout::kTabButtons};
    double emptyTime = 0, gamingTime = 0, emptyResident = 0, resident = 0, afterPages = 0, peak = 0;
    for (auto _ : state) {
        {
            Start empty({FENNIMO_EMPTY_WINDOW, width, height, "-platform", "xcb"});
            if (!empty.painted) {
                state.SkipWithError(("the empty window did not paint: " + empty.text).c_str());
                break;
            }
            emptyTime += empty.milliseconds;
            ::usleep(300000);
            emptyResident += empty.ResidentMegabytes();
        }
        Start start({gaming, "-platform", "xcb"});
        if (!start.painted) {
            state.SkipWithError(("Gaming did not paint: " + start.text).c_str());
            break;
        }
        if (!WaitForLine(start.output, start.text, "pictures decoded\n", 30000)) {
            state.SkipWithError("Gaming did not decode all its pictures");
            break;
        }
        gamingTime += start.milliseconds;
        state.SetIterationTime(start.milliseconds / 1000.0);
        ::usleep(300000);
        resident += start.ResidentMegabytes();
        const std::string window = MainWindow();
        for (int tab : tabs) {
            const auto [x, y] = MainControl(tab);
            Command("xdotool mousemove --sync --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
                    " click 1");
            ::usleep(500000);
        }
        afterPages += start.ResidentMegabytes();
        peak += StatusMegabytes(start.pid, "VmHWM");
    }
    const double n = static_cast<double>(state.iterations());
    if (n <= 0 || emptyTime <= 0) return;
    state.counters["empty_ms"] = emptyTime / n;
    state.counters["gaming_ms"] = gamingTime / n;
    // Gaming's start-up as a multiple of the empty window's.
    state.counters["start_ratio"] = gamingTime / emptyTime;
    state.counters["empty_MB"] = emptyResident / n;
    // Megabytes resident after start-up, after every page was shown, and
    // at the highest.
    state.counters["resident_MB"] = resident / n;
    state.counters["pages_MB"] = afterPages / n;
    state.counters["peak_MB"] = peak / n;
}
BENCHMARK(StartAgainstEmptyWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

QApplication& App() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "gaming_bench";
    static char* argv[] = {name, nullptr};
    // Never destroyed: an application going down with the exit handlers
    // would drop the application fonts after Qt's font cache is gone.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

mainwindow::CMzcfgDlg& Window() {
    PrivateRoot();
    App();
    platform::SetProgramFolderForTesting(FENNIMO_PROGRAM_DIR);
    platform::CreateSettingsFolder();
    mainwindow::CMzcfgDlg::Hooks hooks;
    hooks.startService = [](const QString&) {};
    static mainwindow::CMzcfgDlg window(nullptr, hooks);
    static bool shown = [] {
        window.show();
        QApplication::processEvents();
        return true;
    }();
    (void)shown;
    return window;
}

// The composed window picture of each page.
void ComposeWindow(benchmark::State& state) {
    mainwindow::CMzcfgDlg& w = Window();
    w.ShowPage(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(w.Compose());
}
BENCHMARK(ComposeWindow)->Arg(mainwindow::kPageButtons)->Arg(mainwindow::kPagePerformance)->Arg(mainwindow::kPageLighting)->Unit(benchmark::kMillisecond);

// The window and every control painted, as an expose of the whole window
// does it.
void FullRepaint(benchmark::State& state) {
    mainwindow::CMzcfgDlg& w = Window();
    w.ShowPage(mainwindow::kPageButtons);
    for (auto _ : state) w.repaint();
}
BENCHMARK(FullRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
