#pragma once
// What the kernel tells about running processes, read from /proc (or from a
// folder laid out like it, for tests).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr const char* kProcRoot = "/proc";

// What a running process shows of itself: the executable it runs and its
// command line.
struct ProcessImage {
    std::string exe;
    std::vector<std::string> args;
};

// A command line as the kernel keeps it: arguments separated (and normally
// ended) by zero bytes. Empty arguments in the middle are kept; a missing
// final terminator is tolerated.
std::vector<std::string> SplitCommandLine(std::string_view raw);

// The executable (/proc/PID/exe, without the kernel's " (deleted)" mark of a
// replaced file) and the command line (/proc/PID/cmdline) of a process.
// Nothing when the process is gone or not the user's to look at; a process
// whose executable cannot be read (a kernel thread) still gives its command
// line.
std::optional<ProcessImage> ReadProcessImage(int pid, const std::string& procRoot = kProcRoot);

// A process of the user, for choosing a program to bind or finding the
// program behind a window: its pid, its name as the kernel keeps it
// (/proc/PID/comm, at most 15 bytes) and its image.
struct RunningProcess {
    int pid = 0;
    std::string name;
    ProcessImage image;
};

// The processes owned by `uid` that run an executable the user can see, in
// pid order.
std::vector<RunningProcess> UserProcesses(unsigned uid, const std::string& procRoot = kProcRoot);

// The processes of the user this program runs as, this process left out.
std::vector<RunningProcess> OtherUserProcesses(const std::string& procRoot = kProcRoot);

// Starts the program `argv[0]` (a regular executable file) with its
// arguments in `folder`, detached: it outlives this process and is never
// waited for. False when the file is no program or cannot be started.
bool StartDetached(const std::vector<std::string>& argv, const std::string& folder);

// A program run with its arguments (its path first) in this process's
// environment, its output going where this process's goes. Its end is
// waited for by Wait(), or heard of without waiting through EndFd(); the
// destructor waits for a child still running.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False when the program could not be started.
    bool Start(const std::vector<std::string>& argv);
    // A descriptor that becomes readable when the child ends, so an event
    // loop can wait for it; -1 when the kernel offers none.
    int EndFd() const { return endFd_; }
    // Waits for the end: the exit status, -1 when the child was ended by a
    // signal or never started.
    int Wait();

private:
    int pid_ = -1;
    int endFd_ = -1;
};

}  // namespace platform
