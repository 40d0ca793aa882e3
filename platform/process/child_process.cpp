#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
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

bool StartDetached(const std::vector<std::string>& argv, const std::string& folder) {
    struct stat st {};
    if (argv.empty() || ::stat(argv[0].c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(argv[0].c_str(), X_OK) != 0)
        return false;
    // Everything the children need is made before the fork: between fork
    // and exec only async-signal-safe calls are allowed.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return false;
    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return false;
    }
    if (middle == 0) {
        // The program gets a session of its own and, once this middle child
        // ends, init as its parent: nothing of it is left to wait for here.
        ::setsid();
        const pid_t child = ::fork();
        if (child == 0) {
            if (folder.empty() || ::chdir(folder.c_str()) == 0) ::execve(args[0], args.data(), environ);
            // The folder or the program could not be used: the pipe, still
            // open, says so.
            const char failed = 1;
            (void)!::write(ready[1], &failed, 1);
            ::_exit(127);
        }
        ::_exit(child < 0 ? 1 : 0);
    }
    ::close(ready[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes on a successful exec (or the end of the child).
    char failed = 0;
    ssize_t n;
    while ((n = ::read(ready[0], &failed, 1)) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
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
