// Gaming's cold start (process start until its main window is mapped and
// painted on a private X server) with the memory it holds once all its
// pictures are decoded, and a full repaint of the main window on the
// offscreen platform.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mainwindow/mzcfg_dlg.h"
#include "platform/paths/paths.h"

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

void ColdStart(benchmark::State& state) {
    PrivateRoot();
    int xout = -1;
    // -noreset: a desktop's X server has other clients, so it does not
    // reset (and compile its keymaps again) whenever Gaming exits.
    const pid_t x = Spawn({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"}, &xout);
    // The display number is the first line of digits; the server's warnings
    // (a display that another program holds, ...) share the pipe.
    std::string number, line;
    char c;
    while (number.empty() && ::read(xout, &c, 1) == 1) {
        if (c != '\n') {
            line.push_back(c);
            continue;
        }
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) number = line;
        line.clear();
    }
    ::close(xout);
    if (x < 0 || number.empty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    // A desktop session has a session bus; without one Qt's first use of it
    // would launch a bus of its own in the middle of the measurement.
    int busOut = -1;
    const pid_t bus = Spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}, &busOut);
    std::string address;
    while (::read(busOut, &c, 1) == 1 && c != '\n') address.push_back(c);
    ::close(busOut);
    if (bus < 0 || address.empty()) {
        Stop(bus);
        Stop(x);
        state.SkipWithError("dbus-daemon did not start");
        return;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    ::setenv("FENNIMO_DEBUG", "1", 1);
    // A listener stands in for the service, so Gaming does not start one.
    const pid_t service = Spawn({std::string(FENNIMO_PROGRAM_DIR) + "winmsg", "listen", "Talvex_Fennimo_Hid"}, nullptr);
    ::usleep(300000);
    const std::string gaming = std::string(FENNIMO_PROGRAM_DIR) + "Gaming";
    double resident = 0, peak = 0;
    for (auto _ : state) {
        int out = -1;
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = Spawn({gaming, "-platform", "xcb"}, &out);
        std::string text;
        while (::read(out, &c, 1) == 1) {
            text.push_back(c);
            if (text.find("painted\n") != std::string::npos) break;
        }
        const auto end = std::chrono::steady_clock::now();
        // The memory it keeps: once the pictures beyond the first frame are
        // decoded and the window is built again from them, and that build
        // has painted.
        const bool decoded = WaitForLine(out, text, "pictures decoded\n", 30000);
        if (decoded) {
            ::usleep(300000);
            resident += StatusMegabytes(pid, "VmRSS");
            peak += StatusMegabytes(pid, "VmHWM");
        }
        ::close(out);
        Stop(pid);
        if (text.find("painted\n") == std::string::npos) {
            state.SkipWithError(("Gaming did not paint: " + text).c_str());
            break;
        }
        if (!decoded) {
            state.SkipWithError("Gaming did not decode all its pictures");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    // Megabytes resident after start-up, and at the highest, per start.
    state.counters["resident_MB"] = benchmark::Counter(resident, benchmark::Counter::kAvgIterations);
    state.counters["peak_MB"] = benchmark::Counter(peak, benchmark::Counter::kAvgIterations);
    Stop(service);
    Stop(bus);
    Stop(x);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}
BENCHMARK(ColdStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

QApplication& App() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "gaming_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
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
