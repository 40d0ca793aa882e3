// A helper program run by the service: its exit status comes back, a missing
// program does not start, and the end descriptor turns readable only once
// the child has ended, so an event loop can wait for it. A program started
// detached (the configuration program) runs in its folder and is left to
// itself.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/process/process.h"

namespace {

struct StatusCase {
    const char* name;
    std::vector<std::string> argv;
    bool starts;
    int status;
};

TEST(ChildProcess, StartAndExitStatus) {
    const StatusCase cases[] = {
        {"success", {"/bin/sh", "-c", "exit 0"}, true, 0},
        {"exit_code", {"/bin/sh", "-c", "exit 3"}, true, 3},
        {"killed_by_a_signal", {"/bin/sh", "-c", "kill -KILL $$"}, true, -1},
        {"missing_program", {"/nonexistent/helper"}, false, -1},
        {"no_program", {}, false, -1},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ChildProcess child;
        EXPECT_EQ(child.Start(c.argv), c.starts);
        EXPECT_EQ(child.Wait(), c.status);
        // Waited for once: a second wait has nothing left.
        EXPECT_EQ(child.Wait(), -1);
    }
}

bool Readable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN) != 0;
}

TEST(ChildProcess, TheEndDescriptorTurnsReadableWhenTheChildEnds) {
    char pattern[] = "/tmp/fennimo-child-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The child reads the fifo to its end, which it cannot reach before a
    // writer has opened and closed it.
    platform::ChildProcess child;
    ASSERT_TRUE(child.Start({"/bin/sh", "-c", "cat \"$0\" > /dev/null", fifo}));
    ASSERT_GE(child.EndFd(), 0) << "no pidfd on this kernel";
    EXPECT_FALSE(Readable(child.EndFd(), 0));
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ::close(writer);
    EXPECT_TRUE(Readable(child.EndFd(), 10000));
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(child.EndFd(), -1);
    std::filesystem::remove_all(dir);
}

// A temporary folder, removed with the object.
struct TempFolder {
    TempFolder() {
        char pattern[] = "/tmp/fennimo-detached-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(StartDetached, RunsInItsFolderAndIsLeftToItself) {
    TempFolder dir;
    const std::string folder = dir.path + "/work";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string program = dir.path + "/program";
    // The report appears whole (renamed into place) once the program ran.
    std::ofstream(program) << "#!/bin/sh\necho \"$PWD $PPID $1\" > report.tmp && mv report.tmp report\n";
    ASSERT_EQ(::chmod(program.c_str(), 0700), 0);

    ASSERT_TRUE(platform::StartDetached({program, "first"}, folder));
    // Nothing is left for this process to wait for: the program is no
    // child of it.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    std::string report;
    for (int i = 0; i < 500 && report.empty(); ++i) {
        report = ReadAll(folder + "/report");
        if (report.empty()) ::poll(nullptr, 0, 20);
    }
    std::istringstream fields(report);
    std::string ranIn, argument;
    long parent = 0;
    fields >> ranIn >> parent >> argument;
    EXPECT_EQ(ranIn, folder) << report;
    EXPECT_EQ(argument, "first") << report;
    EXPECT_NE(parent, static_cast<long>(::getpid())) << report;
}

TEST(StartDetached, WhatCannotRunIsNotStarted) {
    TempFolder dir;
    const std::string plain = dir.path + "/plain";
    std::ofstream(plain) << "#!/bin/sh\nexit 0\n";
    ASSERT_EQ(::chmod(plain.c_str(), 0600), 0);
    const std::string program = dir.path + "/program";
    std::ofstream(program) << "#!/bin/sh\nexit 0\n";
    ASSERT_EQ(::chmod(program.c_str(), 0700), 0);
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        std::string folder;
    };
    const Case cases[] = {
        {"missing_program", {dir.path + "/missing"}, dir.path},
        {"not_executable", {plain}, dir.path},
        {"a_folder", {dir.path}, dir.path},
        {"no_program", {}, dir.path},
        // The exec is never reached: the start still says it failed.
        {"missing_folder", {program}, dir.path + "/gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(platform::StartDetached(c.argv, c.folder));
    }
}

}  // namespace
