#pragma once
// What the kernel tells about running processes, read from /proc (or from a
// folder laid out like it, for tests).
#include <optional>
#include <string>
#include <vector>

#include "store/programs.h"

namespace platform {

inline constexpr const char* kProcRoot = "/proc";

// The executable (/proc/PID/exe, without the kernel's " (deleted)" mark of a
// replaced file) and the command line (/proc/PID/cmdline) of a process.
// Nothing when the process is gone or not the user's to look at; a process
// whose executable cannot be read (a kernel thread) still gives its command
// line.
std::optional<store::ProcessImage> ReadProcessImage(int pid, const std::string& procRoot = kProcRoot);

// A process of the user, for choosing a program to bind or finding the
// program behind a window.
using RunningProcess = store::RunningProcess;

// The processes owned by `uid` that run an executable the user can see, in
// pid order.
std::vector<RunningProcess> UserProcesses(unsigned uid, const std::string& procRoot = kProcRoot);

// The programs the user runs now, one entry per program (as binding would
// store it: store::EntryForProcess with the process name), sorted by name;
// this process itself is left out.
std::vector<store::ProgramEntry> RunningPrograms(const std::string& procRoot = kProcRoot);

}  // namespace platform
