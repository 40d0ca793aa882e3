#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process/process.h"

namespace platform {

ChildProcess::~ChildProcess() { Wait(); }

bool ChildProcess::Start(const std::vector<std::string>& argv) {
    if (pid_ > 0 || argv.empty()) return false;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    pid_ = pid;
    // A pidfd turns readable when the child ends; kernels before 5.3 have
    // none, and the child is then only waited for.
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    endFd_ = fd >= 0 ? static_cast<int>(fd) : -1;
    return true;
}

int ChildProcess::Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (endFd_ >= 0) ::close(endFd_);
    endFd_ = -1;
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace platform
