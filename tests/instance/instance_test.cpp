// Named mutexes: one holder per name, released when the holder ends or dies,
// never inherited by programs the holder starts.
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/instance/instance.h"
#include "platform/messaging/messaging.h"
#include "tests/messaging/test_support.h"

namespace {

using platform::SingleInstance;
using fennimo::test::SpinUntil;
namespace fs = std::filesystem;

// The fixture gets Base() and Folder() from RuntimeTest. It adds a helper that holds a name in
// another process and a helper that kills such a process.
class Instance : public fennimo::test::RuntimeTest {
protected:
    // A child process that takes the name and waits; returns once it holds it.
    pid_t HoldInChild(const std::string& name) {
        // The pipe is a handshake: the parent reads only after the child has tried to take the
        // name.
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(ready[0]);
            SingleInstance held(name);
            const char state = held.IsFirst() ? '1' : '0';
            [[maybe_unused]] auto n = write(ready[1], &state, 1);
            // pause() keeps the child holding the name until Reap kills it. _exit then skips the
            // atexit handlers and static destructors copied from the test process.
            pause();
            _exit(0);
        }
        // The parent closes its own write end. If the child dies before writing, read then returns
        // end of file instead of blocking forever.
        close(ready[1]);
        char state = 0;
        EXPECT_EQ(read(ready[0], &state, 1), 1);
        close(ready[0]);
        // '0' would mean something else already held the name when the child tried.
        EXPECT_EQ(state, '1');
        return child;
    }
    static void Reap(pid_t child) {
        // SIGKILL runs no destructor, so the name must be freed without SingleInstance's cleanup.
        // waitpid reaps the child so no zombie is left.
        kill(child, SIGKILL);
        int status;
        waitpid(child, &status, 0);
    }
};

TEST_F(Instance, OneHolderPerName) {
    auto first = std::make_unique<SingleInstance>("Talvex_Fennimo_Hid");
    EXPECT_TRUE(first->IsFirst());
    // A second object in the same process is refused, so holding is per object and not per
    // process.
    EXPECT_FALSE(SingleInstance("Talvex_Fennimo_Hid").IsFirst());
    // Names are independent, a window title of the same name too.
    EXPECT_TRUE(SingleInstance("Talvex Fennimo").IsFirst());
    first.reset();
    EXPECT_TRUE(SingleInstance("Talvex_Fennimo_Hid").IsFirst());
}

TEST_F(Instance, ASecondProcessIsNotFirstUntilTheHolderDies) {
    const pid_t holder = HoldInChild("Talvex Fennimo");
    EXPECT_FALSE(SingleInstance("Talvex Fennimo").IsFirst());
    Reap(holder);  // killed: no destructor runs
    EXPECT_TRUE(SingleInstance("Talvex Fennimo").IsFirst());
}

TEST_F(Instance, ProgramsStartedByTheHolderDoNotKeepTheName) {
    auto held = std::make_unique<SingleInstance>("Talvex_Fennimo_Hid");
    ASSERT_TRUE(held->IsFirst());
    // The pipe closes when the child has run exec (it is close-on-exec too).
    int execed[2];
    // The write end is close-on-exec. Once the child runs exec, or exits, no write end remains,
    // and the parent's read returns 0.
    ASSERT_EQ(pipe2(execed, O_CLOEXEC), 0);
    const pid_t child = fork();
    if (child == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    // Without this close the parent would keep a write end open itself and the read would never
    // end.
    close(execed[1]);
    char byte;
    EXPECT_EQ(read(execed[0], &byte, 1), 0);
    close(execed[0]);
    // The holder is released while the program started by exec still runs. If that program had
    // inherited the lock, the next SingleInstance would not be first.
    held.reset();
    EXPECT_TRUE(SingleInstance("Talvex_Fennimo_Hid").IsFirst());
    Reap(child);
}

TEST_F(Instance, LockFilesStayInTheRuntimeFolder) {
    // Names with "..", a leading slash, an inner slash or 200 dots must still act as locks and
    // must not place files outside Folder().
    for (const std::string& name : {std::string("../../escape"), std::string("/etc/name"),
                                    std::string("a/b"), std::string(200, '.')}) {
        SingleInstance held(name);
        EXPECT_TRUE(held.IsFirst()) << name;
        EXPECT_FALSE(SingleInstance(name).IsFirst()) << name;
    }
    for (const auto& entry : fs::directory_iterator(Base()))
        EXPECT_EQ(entry.path(), fs::path(Folder())) << "a file outside the runtime folder";
    for (const auto& entry : fs::directory_iterator(Folder())) {
        struct stat st {};
        // lstat does not follow links, so a symlink in the folder fails the regular-file check.
        // The mask 077 requires that group and others have no permission bits.
        ASSERT_EQ(lstat(entry.path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 077, 0u) << entry.path();
    }
}

TEST_F(Instance, ASymlinkAtTheLockPathIsNotFollowed) {
    const std::string target = Base() + "/victim";
    ASSERT_TRUE(platform::RuntimeFolder() != "");
    // The link sits where the lock for the name "planted" goes. The target does not exist, so
    // following the link would create it.
    ASSERT_EQ(symlink(target.c_str(), (Folder() + "/planted.lock").c_str()), 0);
    SingleInstance held("planted");
    EXPECT_FALSE(fs::exists(target)) << "the lock followed a symlink";
}

TEST_F(Instance, ARefusedRuntimeFolderDoesNotStopTheProgram) {
    // chmod after mkdir sets the world-writable mode that the process umask may have removed. The
    // holder must still report first while creating nothing in that folder.
    ASSERT_EQ(mkdir(Folder().c_str(), 0777), 0);
    ASSERT_EQ(chmod(Folder().c_str(), 0777), 0);
    SingleInstance held("Talvex Fennimo");
    EXPECT_TRUE(held.IsFirst());
    EXPECT_TRUE(fs::is_empty(Folder()));
}

}  // namespace
