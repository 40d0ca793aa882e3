#pragma once
// Runs tools/virtual-mouse for a test: a server on a socket in a private
// temporary folder, and the tool's one-shot commands against it.
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace hid_test {

inline std::string VirtualMouseProgram() { return std::string(FENNIMO_PROGRAM_DIR) + "virtual-mouse"; }

// Starts the program; its standard output goes to *output (a pipe) when
// given. Returns the pid, or -1.
inline pid_t Spawn(const std::vector<std::string>& args, int* output) {
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (output != nullptr) {
        if (::pipe(pipeFds) != 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    }
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr) {
        ::close(pipeFds[1]);
        *output = pipeFds[0];
    }
    return error == 0 ? pid : -1;
}

struct CommandResult {
    int status = -1;  // exit code, -1 when it did not exit normally
    std::string output;
};

inline CommandResult RunCommand(const std::vector<std::string>& args) {
    int output = -1;
    CommandResult result;
    const pid_t pid = Spawn(args, &output);
    if (pid < 0) return result;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(output, chunk, sizeof chunk)) > 0) result.output.append(chunk, static_cast<std::size_t>(n));
    ::close(output);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

// Upper-case hex digits, as the dump prints them.
template <typename Bytes>
std::string Hex(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

class VirtualMouse {
public:
    explicit VirtualMouse(const std::vector<std::string>& options = {}) {
        char pattern[] = "/tmp/fennimo-hid-test-XXXXXX";
        folder_ = ::mkdtemp(pattern) ? pattern : "";
        socket_ = folder_ + "/mouse.sock";
        Start(options);
    }
    ~VirtualMouse() {
        Stop(SIGTERM);
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    VirtualMouse(const VirtualMouse&) = delete;
    VirtualMouse& operator=(const VirtualMouse&) = delete;

    // Ends the server with `signal` (SIGKILL leaves its socket file behind).
    void Stop(int signal) {
        if (pid_ > 0) {
            ::kill(pid_, signal);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        ready_ = false;
    }

    // Starts a server on the socket (a new one after Stop); true once it
    // listens.
    bool Start(const std::vector<std::string>& options = {}) {
        std::vector<std::string> args{VirtualMouseProgram(), "serve", "--socket", socket_};
        args.insert(args.end(), options.begin(), options.end());
        int output = -1;
        pid_ = Spawn(args, &output);
        if (pid_ < 0) return false;
        // The server says "ready" once it listens.
        std::string line;
        char c;
        while (::read(output, &c, 1) == 1 && c != '\n') line.push_back(c);
        ::close(output);
        ready_ = line == "ready";
        return ready_;
    }

    bool ready() const { return ready_; }
    pid_t pid() const { return pid_; }
    const std::string& socket() const { return socket_; }
    const std::string& folder() const { return folder_; }

    CommandResult Command(const std::string& command, const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> args{VirtualMouseProgram(), command, "--socket", socket_};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunCommand(args);
    }

    // The value of one "key: value" line of the dump; empty on failure.
    std::string DumpField(const std::string& key) const {
        const auto dump = Command("dump");
        const auto start = dump.output.find(key + ": ");
        if (dump.status != 0 || start == std::string::npos) return "";
        const auto end = dump.output.find('\n', start);
        return dump.output.substr(start + key.size() + 2, end - start - key.size() - 2);
    }

private:
    std::string folder_;
    std::string socket_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

}  // namespace hid_test
