// The socket side of messaging, driven with raw sockets: what a window
// accepts from outside, what it drops, stale and foreign files at its path,
// peers that hang or misbehave, the runtime folder and the peer uid check.
#include <QObject>
#include <QThread>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/messaging/frame.h"
#include "platform/messaging/messaging.h"
#include "platform/messaging/runtime.h"
#include "tests/messaging/test_support.h"

namespace {

using namespace platform;
using fennimo::test::Spin;
using fennimo::test::SpinUntil;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Fills a Unix socket address from a path; the zeroed struct and a copy of at most sizeof sun_path
// - 1 bytes keep a terminating zero, and a longer path is cut to that length.
sockaddr_un Address(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), std::min(path.size(), sizeof addr.sun_path - 1));
    return addr;
}

// Connects a blocking stream socket to the path, returning its descriptor, or -1 when the connect
// fails, as it does when nothing listens there.
int RawConnect(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = Address(path);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A socket bound at `path`; listening (a live peer that never accepts) or
// not (what a crashed process leaves behind).
int RawBind(const std::string& path, bool listening) {
    // A listening socket has a backlog of 16 connections that are never accepted; one that is only
    // bound leaves a file whose connects are refused.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = Address(path);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << strerror(errno);
    if (listening) {
        EXPECT_EQ(listen(fd, 16), 0);
    }
    return fd;
}

// Encodes one frame and copies it into a vector so that cases can cut, change or join frames; seq
// defaults to 1.
std::vector<std::uint8_t> Bytes(wire::FrameKind kind, std::uint32_t msg, std::uint64_t w = 0,
                                std::int64_t l = 0, std::uint32_t seq = 1) {
    wire::Frame f;
    f.kind = kind;
    f.msg = msg;
    f.wParam = w;
    f.lParam = l;
    f.seq = seq;
    const auto b = wire::EncodeFrame(f);
    return {b.begin(), b.end()};
}

// True only if a single write call wrote every byte.
bool RawWrite(int fd, const std::vector<std::uint8_t>& bytes) {
    return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// Writes `bytes` on a connection of its own and closes it.
void RawSend(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Each call opens its own connection, so the window sees the bytes followed by the end of the
    // stream.
    const int fd = RawConnect(path);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(RawWrite(fd, bytes));
    close(fd);
}

class SocketMessaging : public fennimo::test::RuntimeTest {
protected:
    // context_ is the owner passed to every window opened with Open; it lives on the test thread,
    // so those handlers run there while the test spins.
    void SetUp() override {
        RuntimeTest::SetUp();
        context_ = std::make_unique<QObject>();
    }
    // context_ is destroyed before RuntimeTest::TearDown spins the loop and removes the runtime
    // folder.
    void TearDown() override {
        context_.reset();
        RuntimeTest::TearDown();
    }
    // Registers a window whose handler records each message number under mutex_ and answers every
    // send with result.
    HWND Open(const std::string& title, LRESULT result = 0) {
        return RegisterWindow(title, context_.get(), [this, result](std::uint32_t m, WPARAM, LPARAM) {
            std::lock_guard lock(mutex_);
            got_.push_back(m);
            return result;
        });
    }
    std::vector<std::uint32_t> Got() {
        std::lock_guard lock(mutex_);
        return got_;
    }
    // Spins until a marker message arrives after everything sent before it.
    void Flush(const std::string& path) {
        RawSend(path, Bytes(wire::FrameKind::Post, 0xFEED));
        // Gives up after 5 s; tests that expect nothing else then compare Got() with exactly
        // {0xFEED}.
        ASSERT_TRUE(SpinUntil([&] { return !Got().empty() && Got().back() == 0xFEED; }));
    }

    std::unique_ptr<QObject> context_;
    std::mutex mutex_;
    std::vector<std::uint32_t> got_;
};

TEST(FrameCodec, RoundTripsEveryField) {
    // Extremes in every field, namely all-ones 32- and 64-bit values, the smallest int64 and -1,
    // must survive encoding and decoding unchanged.
    const wire::Frame frames[] = {
        {wire::FrameKind::Post, 1286, 7, 1, 2},
        {wire::FrameKind::Send, 0xFFFFFFFFu, 0xFFFFFFFFu, ~0ull, std::numeric_limits<std::int64_t>::min()},
        {wire::FrameKind::Reply, 0, 0, 0, -1},
    };
    for (const auto& f : frames) {
        const auto bytes = wire::EncodeFrame(f);
        const auto back = wire::DecodeFrame(bytes.data(), bytes.size());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, f);
    }
    // The layout is fixed, little-endian, byte for byte.
    const auto b = wire::EncodeFrame({wire::FrameKind::Send, 0x0511, 0x01020304, 0xFFFFFFFFu, -2});
    const std::uint8_t expected[32] = {'T', 'F', 'W', 'M', 1, 0, 2, 0, 0x11, 0x05, 0, 0,
                                       4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,
                                       0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(b.data(), expected, 32));
}

TEST(FrameCodec, RejectsMalformedFrames) {
    const auto good = wire::EncodeFrame({wire::FrameKind::Post, 1, 2, 3, 4});
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
    };
    // Each case changes one byte of a valid encoding; by the labels, offsets 0 to 3 hold the
    // magic, 4 and 5 the version, and 6 and 7 the kind.
    const Case cases[] = {
        {"magic", 0, 'X'}, {"magic last byte", 3, 0}, {"version", 4, 2}, {"version high", 5, 1},
        {"kind 0", 6, 0},  {"kind 4", 6, 4},         {"kind high", 7, 1},
    };
    for (const auto& c : cases) {
        auto bad = good;
        bad[c.offset] = c.value;
        EXPECT_FALSE(wire::DecodeFrame(bad.data(), bad.size()).has_value()) << c.what;
    }
    // The length must be exactly 32: 31 bytes, and 33 bytes with a valid frame at the start, are
    // both refused, and so is a null pointer with a valid length.
    EXPECT_FALSE(wire::DecodeFrame(good.data(), 31).has_value());
    std::uint8_t longer[33] = {};
    std::memcpy(longer, good.data(), 32);
    EXPECT_FALSE(wire::DecodeFrame(longer, 33).has_value());
    EXPECT_FALSE(wire::DecodeFrame(nullptr, 32).has_value());
}

TEST(SafeFileName, NeverLeavesTheFolderAndKeepsNamesApart) {
    struct Case {
        std::string name;
        std::string expected;  // empty: only the general rules are checked
    };
    // Escaped bytes become % and two hex digits, and % itself is escaped too, so "a%20b" and "a b"
    // never share a file name.
    const Case cases[] = {
        {"Talvex Fennimo", "Talvex%20Fennimo"},
        {"Talvex_Fennimo_Hid", "Talvex_Fennimo_Hid"},
        {"../../etc/passwd", "%2E%2E%2F%2E%2E%2Fetc%2Fpasswd"},
        {"..", "%2E%2E"},
        {"a%20b", "a%2520b"},
        {std::string("nul\0byte", 8), "nul%00byte"},
        // Hashed names must not change: programs built before and after
        // find each other's sockets by them.
        {"", "~e3b0c44298fc1c149afbf4c8996fb924"},
        {"Talvex Fennimo / a window title that is far too long for a file name",
         "~ea5b94c2379408854a12e6899de8e043"},
        {std::string(200, '/'), ""},
        {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},
    };
    // Every case, checked or not, must give a non-empty name of at most 48 characters without '/',
    // '.' or NUL, different from every name before it; 200 slashes would escape to 600 characters,
    // so only these rules apply to that case.
    std::vector<std::string> seen;
    for (const auto& c : cases) {
        const std::string name = SafeFileName(c.name);
        if (!c.expected.empty()) {
            EXPECT_EQ(name, c.expected);
        }
        EXPECT_FALSE(name.empty());
        EXPECT_LE(name.size(), 48u);
        EXPECT_EQ(name.find('/'), std::string::npos) << c.name;
        EXPECT_EQ(name.find('.'), std::string::npos) << c.name;
        EXPECT_EQ(name.find('\0'), std::string::npos);
        for (const auto& other : seen) EXPECT_NE(name, other);
        seen.push_back(name);
    }
    // Long names are hashed, and two long names that share a prefix differ.
    EXPECT_EQ(SafeFileName(std::string(60, 'a'))[0], '~');
    EXPECT_NE(SafeFileName(std::string(60, 'a') + "1"), SafeFileName(std::string(60, 'a') + "2"));
}

TEST_F(SocketMessaging, SocketPathsStayInTheRuntimeFolder) {
    // Titles with "..", a leading slash and 300 characters all map into Folder(), and each full
    // path stays short enough that Address never has to cut it.
    for (const std::string& title :
         {std::string("Talvex Fennimo"), std::string("../escape"), std::string("/etc/x"), std::string(300, 'z')}) {
        const fs::path path = WindowSocketPath(title);
        EXPECT_EQ(path.parent_path(), fs::path(Folder())) << title;
        EXPECT_LT(path.string().size(), sizeof(sockaddr_un::sun_path));
    }
}

TEST_F(SocketMessaging, RuntimeFolderIsCreatedPrivate) {
    // The first call creates the folder with mode 0700 and returns it with a trailing slash.
    EXPECT_EQ(RuntimeFolder(), Folder() + "/");
    struct stat st {};
    ASSERT_EQ(lstat(Folder().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(RuntimeFolder(), Folder() + "/");  // an existing good folder is accepted
}

TEST_F(SocketMessaging, RefusedRuntimeFolders) {
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> prepare;
        bool needsRoot;
    };
    // elsewhere sits beside the runtime folder as the target of the symlink case.
    const std::string elsewhere = Base() + "/elsewhere";
    // Each prepare plants something at the folder path that RuntimeFolder must refuse; chown to
    // uid 65534 needs root, so that case is skipped otherwise.
    const Case cases[] = {
        {"open to the group and others", [](const std::string& f) { mkdir(f.c_str(), 0755); }, false},
        {"readable by the group", [](const std::string& f) { mkdir(f.c_str(), 0740); }, false},
        {"a symlink to a private folder",
         [&](const std::string& f) {
             mkdir(elsewhere.c_str(), 0700);
             ASSERT_EQ(symlink(elsewhere.c_str(), f.c_str()), 0);
         },
         false},
        {"a plain file", [](const std::string& f) { close(open(f.c_str(), O_CREAT | O_WRONLY, 0600)); },
         false},
        {"owned by another user",
         [](const std::string& f) {
             mkdir(f.c_str(), 0700);
             ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0) continue;
        // Earlier cases leave a folder, file or symlink behind, so both paths are cleared first.
        fs::remove_all(Folder());
        fs::remove_all(elsewhere);
        c.prepare(Folder());
        struct stat before {};
        // The mode and owner seen through lstat before the call are compared with those after it.
        ASSERT_EQ(lstat(Folder().c_str(), &before), 0);
        // A refused folder gives empty paths rather than some other location.
        EXPECT_EQ(RuntimeFolder(), "");
        EXPECT_EQ(WindowSocketPath("t"), "");
        // A window still works within the process, unpublished.
        const HWND id = Open("t");
        ASSERT_NE(id, 0u);
        EXPECT_FALSE(WindowPublished(id));
        EXPECT_TRUE(PostMessage("t", 5, 0, 0));
        ASSERT_TRUE(SpinUntil([&] { return !Got().empty(); }));
        UnregisterWindow(id);
        // Cleared so that the next case waits for its own delivery.
        got_.clear();
        // Nothing was repaired or written into the refused folder.
        struct stat after {};
        ASSERT_EQ(lstat(Folder().c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        // symlink_status does not follow a link, so only a real directory is checked for files
        // here; the link's target is checked through elsewhere.
        if (fs::is_directory(fs::symlink_status(Folder()))) {
            EXPECT_TRUE(fs::is_empty(Folder()));
        }
        if (fs::exists(elsewhere)) {
            EXPECT_TRUE(fs::is_empty(elsewhere));
        }
    }
    // A runtime directory that does not exist is refused too.
    setenv("XDG_RUNTIME_DIR", (Base() + "/missing").c_str(), 1);
    EXPECT_EQ(RuntimeFolder(), "");
}

TEST_F(SocketMessaging, FramesFromOutsideReachTheHandlerAndSendsAreAnswered) {
    // -99 is what the handler answers, so it must come back as the reply's lParam.
    const HWND id = Open("outside", -99);
    ASSERT_TRUE(WindowPublished(id));
    const std::string path = WindowSocketPath("outside");
    RawSend(path, Bytes(wire::FrameKind::Post, 1285));
    ASSERT_TRUE(SpinUntil([&] { return Got().size() == 1; }));
    EXPECT_EQ(Got()[0], 1285u);

    // Two sends on one connection, each answered in turn with its sequence.
    const int fd = RawConnect(path);
    ASSERT_GE(fd, 0);
    // Each reply is read with a non-blocking recv inside SpinUntil, so the event loop keeps
    // running the handler on this thread; a blocking read would stall the very window it waits
    // for. Partial reads add up until all 32 bytes are in.
    for (std::uint32_t seq : {77u, 78u}) {
        ASSERT_TRUE(RawWrite(fd, Bytes(wire::FrameKind::Send, 1279, 0, 0, seq)));
        std::uint8_t reply[32];
        std::size_t have = 0;
        ASSERT_TRUE(SpinUntil([&] {
            const ssize_t n = recv(fd, reply + have, sizeof reply - have, MSG_DONTWAIT);
            if (n > 0) have += static_cast<std::size_t>(n);
            return have == sizeof reply;
        }));
        const auto frame = wire::DecodeFrame(reply, sizeof reply);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(frame->kind, wire::FrameKind::Reply);
        // The reply echoes the request's seq, 77 and then 78; a reply with another seq makes a
        // send fail, as a later test shows.
        EXPECT_EQ(frame->seq, seq);
        EXPECT_EQ(frame->lParam, -99);
    }
    close(fd);
}

TEST_F(SocketMessaging, AWindowOfAnotherThreadServesItsSocketAndCanBeWithdrawnFromAnyThread) {
    QThread thread;
    // The owner is moved to the started thread before registering, and the handler must then run
    // on that thread, not on the test thread.
    thread.start();
    auto* context = new QObject;
    context->moveToThread(&thread);
    std::atomic<QThread*> ranOn{nullptr};
    const HWND id = RegisterWindow("threaded", context, [&](std::uint32_t, WPARAM, LPARAM) {
        ranOn = QThread::currentThread();
        return LRESULT{0};
    });
    ASSERT_TRUE(WindowPublished(id));
    const std::string path = WindowSocketPath("threaded");
    RawSend(path, Bytes(wire::FrameKind::Post, 1));
    ASSERT_TRUE(SpinUntil([&] { return ranOn.load() != nullptr; }));
    // currentThread returns the QThread object itself, so it is compared with &thread.
    EXPECT_EQ(ranOn.load(), &thread);

    UnregisterWindow(id);  // from this thread, not the owner's
    // The socket file is gone as soon as UnregisterWindow returns.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(WindowExists("threaded"));
    // Opening the title again on the test thread and flushing shows that the same path can be
    // published and served anew.
    Open("threaded");
    Flush(path);
    // The owner is deleted on its own thread, and BlockingQueuedConnection waits for that before
    // the thread is stopped and joined.
    QMetaObject::invokeMethod(context, [context] { delete context; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

TEST_F(SocketMessaging, MalformedFramesAreDroppedAndTheWindowKeepsWorking) {
    Open("target");
    const std::string path = WindowSocketPath("target");
    auto good = Bytes(wire::FrameKind::Post, 1);
    auto badMagic = good;
    badMagic[0] ^= 0xFF;
    auto badVersion = good;
    badVersion[4] = 9;
    auto badKind = good;
    badKind[6] = 0x77;
    std::vector<std::uint8_t> garbage(1000);
    // Bytes of i * 37, wrapped to 8 bits, give 1000 bytes of noise.
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 37);
    // One byte short of a frame, after which the connection closes.
    const std::vector<std::uint8_t> shortFrame(good.begin(), good.end() - 1);
    auto badThenGood = badMagic;
    // A bad frame followed by a good one on a single connection; the expected result shows that
    // the good one is dropped as well.
    badThenGood.insert(badThenGood.end(), good.begin(), good.end());

    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"bad magic", badMagic},
        {"wrong version", badVersion},
        {"unknown kind", badKind},
        {"a reply sent to a window", Bytes(wire::FrameKind::Reply, 1)},
        {"a short frame", shortFrame},
        {"garbage", garbage},
        {"a good frame after a bad one", badThenGood},
    };
    // Each case goes out on its own connection, and then the marker is flushed.
    for (const auto& c : cases) RawSend(path, c.bytes);
    Flush(path);
    // Only the marker arrived: no case reached the handler, neither the reply frame nor the good
    // frame after the bad one.
    EXPECT_EQ(Got(), (std::vector<std::uint32_t>{0xFEED}));
    EXPECT_TRUE(WindowExists("target"));
    // The window still exists, and a later post by title is handled.
    EXPECT_TRUE(PostMessage("target", 2, 0, 0));
    ASSERT_TRUE(SpinUntil([&] { return Got().size() == 2; }));
}

TEST_F(SocketMessaging, AFloodOfIdleConnectionsDoesNotLockOthersOut) {
    Open("flooded");
    const std::string path = WindowSocketPath("flooded");
    std::vector<int> idle;
    // 200 non-blocking connects that never write; a connect that fails, for example once the
    // backlog is full, is closed at once, and Spin(1) gives the window a turn between connects.
    for (int i = 0; i < 200; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un addr = Address(path);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            idle.push_back(fd);
        else
            close(fd);
        Spin(1);
    }
    Spin();
    // The idle peers are closed, and then the marker shows that a fresh connection is still
    // served.
    for (int fd : idle) close(fd);
    Spin();
    Flush(path);
}

TEST_F(SocketMessaging, FilesAlreadyAtTheSocketPath) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> plant;
        bool replaced;  // the window publishes over it
    };
    // keep holds the listening descriptors so that the live-socket case stays live until the end.
    std::vector<int> keep;
    const std::string target = Base() + "/target-file";
    // replaced is true only for the stale socket: nothing listens on it, so the window may publish
    // over it, while every other planted file must stay.
    const Case cases[] = {
        {"a stale socket of a crashed process", [](const std::string& p) { close(RawBind(p, false)); },
         true},
        {"a live socket of another process", [&](const std::string& p) { keep.push_back(RawBind(p, true)); },
         false},
        {"a plain file", [](const std::string& p) { close(open(p.c_str(), O_CREAT | O_WRONLY, 0600)); },
         false},
        {"a symlink", [&](const std::string& p) {
             close(open(target.c_str(), O_CREAT | O_WRONLY, 0600));
             ASSERT_EQ(symlink(target.c_str(), p.c_str()), 0);
         },
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A different title per case gives each case its own path.
        const std::string title = "planted" + std::to_string(n++);
        const std::string path = WindowSocketPath(title);
        c.plant(path);
        struct stat before {};
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        if (c.replaced) {
            // A stale socket alone does not count as a window.
            EXPECT_FALSE(WindowExists(title));
        }
        const HWND id = Open(title);
        ASSERT_NE(id, 0u);
        // The window is published only where the old file was replaced.
        EXPECT_EQ(WindowPublished(id), c.replaced);
        struct stat after {};
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        if (c.replaced) {
            Flush(path);  // the new socket answers
        } else {
            EXPECT_EQ(after.st_ino, before.st_ino) << "somebody else's file was replaced";
            UnregisterWindow(id);
            EXPECT_EQ(lstat(path.c_str(), &after), 0) << "somebody else's file was removed";
        }
    }
    // Removing or replacing the symlink never touched its target.
    EXPECT_TRUE(fs::exists(target));
    for (int fd : keep) close(fd);
}

TEST_F(SocketMessaging, AHungPeerNeverBlocksThePosterAndTimesOutTheSender) {
    const std::string path = WindowSocketPath("hung");
    const int listener = RawBind(path, true);  // listens, never accepts
    // Connects succeed into the backlog, so a peer that never accepts still counts as a window,
    // and FindWindow returns the same handle on each lookup.
    EXPECT_TRUE(WindowExists("hung"));
    const HWND proxy = FindWindow("hung");
    EXPECT_NE(proxy, 0u);
    EXPECT_EQ(FindWindow("hung"), proxy);

    const SendOutcome first = SendMessageEx("hung", 1279, 0, 0, 100ms);
    // A timed out send reports a result of 0.
    EXPECT_EQ(first.status, SendStatus::TimedOut);
    EXPECT_EQ(first.result, 0);

    // Posts queue up in the backlog until it is full, then fail at once.
    int accepted = 0, refused = 0;
    // Stops at the first refused post or after 300 posts; each post adds one to accepted or to
    // refused.
    for (int i = 0; i < 300 && refused == 0; ++i) (PostMessage(proxy, 1, 0, 0) ? accepted : refused)++;
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
    // With the backlog full the sender still gets its answer within its limit.
    EXPECT_EQ(SendMessageEx(proxy, 1279, 0, 0, 100ms).status, SendStatus::TimedOut);
    // Once the listener is closed and its file removed, the old handle is still accepted as an
    // argument but finds no window.
    close(listener);
    unlink(path.c_str());
    EXPECT_FALSE(PostMessage(proxy, 1, 0, 0));
    EXPECT_EQ(SendMessageEx(proxy, 1, 0, 0).status, SendStatus::NoWindow);
}

TEST_F(SocketMessaging, SendsToAPeerThatAnswersWronglyFail) {
    const struct {
        const char* what;
        std::function<std::vector<std::uint8_t>(const wire::Frame& request)> answer;
    } cases[] = {
        {"closes without an answer", [](const wire::Frame&) { return std::vector<std::uint8_t>{}; }},
        {"answers another sequence",
         [](const wire::Frame& r) { return Bytes(wire::FrameKind::Reply, r.msg, 0, 5, r.seq + 1); }},
        {"answers with a post", [](const wire::Frame& r) { return Bytes(wire::FrameKind::Post, r.msg, 0, 5, r.seq); }},
        {"answers half a frame",
         [](const wire::Frame& r) {
             auto b = Bytes(wire::FrameKind::Reply, r.msg, 0, 5, r.seq);
             b.resize(16);
             return b;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WindowSocketPath("peer");
        // The previous case's file is removed first, else bind at the same path would fail.
        unlink(path.c_str());
        const int listener = RawBind(path, true);
        // The peer accepts one connection, reads exactly one 32-byte request, checks that it is a
        // send, writes the case's wrong answer and closes.
        std::thread peer([&] {
            const int fd = accept(listener, nullptr, nullptr);
            std::uint8_t request[32];
            ASSERT_EQ(recv(fd, request, 32, MSG_WAITALL), 32);
            const auto frame = wire::DecodeFrame(request, 32);
            ASSERT_TRUE(frame.has_value());
            EXPECT_EQ(frame->kind, wire::FrameKind::Send);
            RawWrite(fd, c.answer(*frame));
            close(fd);
        });
        // The 5 s limit is not reached: each case closes the connection, and the send must end as
        // Failed, not TimedOut.
        const SendOutcome outcome = SendMessageEx("peer", 1281, 0, 0, 5s);
        // Joined before checking, so the peer's checks are done before the listener is closed.
        peer.join();
        EXPECT_EQ(outcome.status, SendStatus::Failed);
        EXPECT_EQ(outcome.result, 0);
        close(listener);
    }
}

TEST(PeerCheck, AcceptsThisUser) {
    int pair[2];
    // Both ends of a socketpair belong to this process and so to this user; -1 is no socket at all
    // and is refused.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(PeerIsSameUser(pair[0]));
    close(pair[0]);
    close(pair[1]);
    EXPECT_FALSE(PeerIsSameUser(-1));
}

// A process of another user that gets hold of the socket must not reach the
// handler. Only root can play another user here.
TEST_F(SocketMessaging, FramesFromAnotherUserAreDropped) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    Open("guarded");
    const std::string path = WindowSocketPath("guarded");
    const auto frame = Bytes(wire::FrameKind::Post, 0xBAD);
    // The child exits with 2 or 3 when it cannot switch uid or connect, so the parent's check for
    // 0 tells those apart from a dropped frame.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another effective uid (what the peer check sees), file system
        // access still as root so that the private folder can be entered.
        if (seteuid(65534) != 0) _exit(2);
        setfsuid(0);
        const int fd = RawConnect(path);
        if (fd < 0) _exit(3);
        // The server may hang up before the frame is written: no SIGPIPE.
        [[maybe_unused]] auto written = send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        char byte;
        // Wait for the server to hang up on us.
        [[maybe_unused]] auto n = read(fd, &byte, 1);
        // _exit leaves the child without running atexit handlers or flushing stdio buffers it
        // shares with the parent.
        _exit(0);
    }
    int status = 0;
    // Polled with WNOHANG while spinning: the window is served on this thread and the child's read
    // only ends when the window hangs up, so a blocking waitpid would wait forever.
    ASSERT_TRUE(SpinUntil([&] { return waitpid(child, &status, WNOHANG) == child; }));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    Flush(path);
    // 0xBAD never reached the handler; only the marker did.
    EXPECT_EQ(Got(), (std::vector<std::uint32_t>{0xFEED}));
}

}  // namespace
