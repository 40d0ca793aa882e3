// A helper program run by the service: its exit status comes back, a missing
// program does not start, and the end descriptor turns readable only once
// the child has ended, so an event loop can wait for it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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

}  // namespace
