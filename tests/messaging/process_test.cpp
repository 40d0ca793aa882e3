// Messages between processes, through the built `winmsg` tool: a listener
// in another process, sends and posts from another process, order, hung and
// crashed peers, and the tool's command line.
#include <QObject>
#include <QProcess>
#include <QStringList>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/messaging/message_ids.h"
#include "platform/messaging/messaging.h"
#include "tests/messaging/test_support.h"

namespace {

using namespace platform;
using fennimo::test::SpinUntil;
using namespace std::chrono_literals;

// The directory macro is pasted directly before the name with no separator added, so it must end
// with a path separator; every test runs the built tool from there.
const QString kWinmsg = QStringLiteral(FENNIMO_PROGRAM_DIR "winmsg");

// Holds what one run of the tool left behind; the output strings stay empty if the tool printed
// nothing.
struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs winmsg to its end while this process's event loop keeps serving the
// windows it addresses.
Result RunWinmsg(const QStringList& args) {
    QProcess p;
    p.start(kWinmsg, args);
    EXPECT_TRUE(p.waitForStarted());
    // Polling the process state while spinning, rather than blocking in waitForFinished, lets a
    // handler registered in this process answer the tool's send; if 20 s pass, the failure is
    // recorded and whatever output exists is still returned.
    EXPECT_TRUE(SpinUntil([&] { return p.state() == QProcess::NotRunning; }, 20s));
    Result r;
    // exitCode() only means something after a normal exit, so a crashed or killed run maps to -1
    // and never passes as exit code 0.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Both channels are read once, after the end, so tests compare the whole output, for example
    // "0\n" for a send answered with 0.
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

// `winmsg listen TITLE` in the background.
class Listener {
public:
    // Returns once the title can be found as a window or the process has already stopped; the
    // check on Running then tells the two apart, and without the wait a post right after
    // construction could find no window yet.
    explicit Listener(const std::string& title) : title_(title) {
        process_.start(kWinmsg, {"listen", QString::fromStdString(title)});
        EXPECT_TRUE(process_.waitForStarted());
        EXPECT_TRUE(SpinUntil([&] {
            return WindowExists(title_) || process_.state() == QProcess::NotRunning;
        }));
        EXPECT_EQ(process_.state(), QProcess::Running);
    }
    // Kills a listener that is still running and waits for it, so no listener process outlives its
    // test; the file a killed listener leaves goes when the fixture removes its folder.
    ~Listener() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // Waits for `n` lines in all and returns them.
    std::vector<std::string> Lines(std::size_t n) {
        // Appends newly arrived output to out_ on each check and counts only complete lines; after
        // the default 5 s limit it returns whatever complete lines exist, so callers compare
        // contents rather than trust n. Each call returns every line since the start, not only new
        // ones.
        SpinUntil([&] {
            out_ += process_.readAllStandardOutput().toStdString();
            return Split().size() >= n;
        });
        return Split();
    }
    // Sends a POSIX signal straight to the listener's process id; the tests use SIGSTOP, SIGCONT,
    // SIGKILL and SIGTERM.
    void Signal(int sig) { ::kill(static_cast<pid_t>(process_.processId()), sig); }
    // True only if the process stopped within SpinUntil's default limit.
    bool Ended() {
        return SpinUntil([&] { return process_.state() == QProcess::NotRunning; });
    }
    QProcess& process() { return process_; }

private:
    // Splits out_ at each newline and holds back a trailing piece without one: "1 2 3\n4 5" gives
    // {"1 2 3"} until the rest arrives.
    std::vector<std::string> Split() const {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t nl; (nl = out_.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(out_.substr(start, nl - start));
        return lines;
    }
    std::string title_;
    QProcess process_;
    std::string out_;
};

// The fixture sets XDG_RUNTIME_DIR before each test and a started tool inherits this environment,
// so both processes publish and look up sockets in the same private folder.
class ProcessMessaging : public fennimo::test::RuntimeTest {};

TEST_F(ProcessMessaging, ListenerPrintsPostsAndSendsInDecimal) {
    Listener listener("Talvex Fennimo");
    // The listener prints each message as "number wParam lParam" in decimal; by the expected lines
    // below, WM_USER + 262 appears as 1286 and WM_USER + 255 as 1279.
    EXPECT_TRUE(PostMessage("Talvex Fennimo", msg::WM_USER + 262, 1, 2));
    const SendOutcome sent = SendMessageEx("Talvex Fennimo", msg::WM_USER + 255, 0, 0, 5s);
    EXPECT_EQ(sent.status, SendStatus::Delivered);
    EXPECT_EQ(sent.result, 0);
    const HWND proxy = FindWindow("Talvex Fennimo");
    ASSERT_NE(proxy, 0u);
    // FindWindow gives a handle for a window of another process; posting by that handle reaches
    // the same listener, and WPARAM 0xFFFFFFFF prints as 4294967295.
    EXPECT_TRUE(PostMessage(proxy, msg::WM_COMMAND, 0xFFFFFFFFu, 0));
    // The tool parses hexadecimal too: 0x111 is 273, the value expected for msg::WM_COMMAND, and
    // "-5" becomes a negative LPARAM.
    EXPECT_EQ(RunWinmsg({"post", "Talvex Fennimo", "0x111", "0xFFFFFFFF", "-5"}).exitCode, 0);
    // The tool's send prints the handler's result and a newline; with no LPARAM given the listener
    // sees 0, as in "2325 2327 0".
    EXPECT_EQ(RunWinmsg({"send", "Talvex Fennimo", "2325", "2327"}).out, "0\n");
    // One line per message in the order issued, across this process's calls and two runs of the
    // tool.
    const std::vector<std::string> expected = {
        "1286 1 2", "1279 0 0", "273 4294967295 0", "273 4294967295 -5", "2325 2327 0"};
    EXPECT_EQ(listener.Lines(expected.size()), expected);
}

TEST_F(ProcessMessaging, PostsFromOneSenderArriveInOrder) {
    Listener listener("ordered");
    // wParam i and lParam -i make each line unique, so a reordering or a lost message shows at its
    // index; the ASSERT stops at the first refused post.
    constexpr int kCount = 300;
    for (int i = 0; i < kCount; ++i) ASSERT_TRUE(PostMessage("ordered", 1, i, -i));
    const auto lines = listener.Lines(kCount);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(lines[i], "1 " + std::to_string(i) + " " + std::to_string(-i));
}

TEST_F(ProcessMessaging, SendFromAnotherProcessGetsTheHandlersResult) {
    QObject context;
    std::vector<std::tuple<std::uint32_t, WPARAM, LPARAM>> got;
    // The handler runs in this process while RunWinmsg spins the event loop; its result needs more
    // than 32 bits, so the printed value shows that the whole LRESULT crossed back to the tool.
    RegisterWindow("Talvex_Fennimo_Hid", &context, [&](std::uint32_t m, WPARAM w, LPARAM l) {
        got.emplace_back(m, w, l);
        return LRESULT{-12345678901};
    });
    // 0x4FF is 1279 and "-1" is an LPARAM of -1, as the recorded tuple checks below.
    const Result r = RunWinmsg({"send", "Talvex_Fennimo_Hid", "0x4FF", "0xFFFFFFFF", "-1"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "-12345678901\n");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], std::make_tuple(std::uint32_t{1279}, WPARAM{0xFFFFFFFFu}, LPARAM{-1}));
    // find exits 0 for a window registered in this process.
    EXPECT_EQ(RunWinmsg({"find", "Talvex_Fennimo_Hid"}).exitCode, 0);
}

TEST_F(ProcessMessaging, CommandLineErrors) {
    QObject context;
    // A real window titled "here" makes the argument cases fail on parsing rather than on the
    // lookup, while "missing" covers the lookup failures.
    RegisterWindow("here", &context, [](std::uint32_t, WPARAM, LPARAM) { return LRESULT{0}; });
    // Usage and parse errors exit with 2 and an unregistered title with 1; for find of a missing
    // window stderrHas is empty, which every stderr contains, so only its exit code counts.
    const struct {
        QStringList args;
        int exitCode;
        const char* stderrHas;
    } cases[] = {
        {{}, 2, "usage"},
        {{"bogus"}, 2, "unknown command"},
        {{"send"}, 2, "usage"},
        {{"send", "here"}, 2, "usage"},
        {{"send", "here", "12x"}, 2, "bad message number"},
        {{"send", "here", "0x"}, 2, "bad message number"},
        {{"send", "here", "4294967296"}, 2, "bad message number"},
        {{"send", "here", "-1"}, 2, "bad message number"},
        {{"post", "here", "1", "-1"}, 2, "bad WPARAM"},
        {{"post", "here", "1", "0x1FFFFFFFFFFFFFFFF"}, 2, "bad WPARAM"},
        {{"post", "here", "1", "2", "9223372036854775808"}, 2, "bad LPARAM"},
        {{"post", "here", "1", "2", "3", "4"}, 2, "usage"},
        {{"post", "", "1"}, 2, "empty"},
        {{"find"}, 2, "usage"},
        {{"listen", "a", "b"}, 2, "usage"},
        {{"--timeout", "0", "send", "here", "1"}, 2, "bad timeout"},
        {{"--timeout"}, 2, "usage"},
        {{"send", "missing", "1"}, 1, "no window titled \"missing\""},
        {{"post", "missing", "1"}, 1, "no window titled \"missing\""},
        {{"find", "missing"}, 1, ""},
    };
    // Boundaries: 4294967296 is 2^32, one past the largest message number; 0x1FFFFFFFFFFFFFFFF
    // needs 65 bits; 9223372036854775808 is 2^63, one past the largest LPARAM.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = RunWinmsg(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(r.err.find(c.stderrHas), std::string::npos) << r.err;
        // No case may print to standard output, whatever its exit code.
        EXPECT_EQ(r.out, "");
    }
    // Edge values that are accepted.
    EXPECT_EQ(RunWinmsg({"post", "here", "4294967295", "0xffffffffffffffff", "-9223372036854775808"}).exitCode, 0);
}

TEST_F(ProcessMessaging, AStoppedPeerTimesOutSendsButNotPosts) {
    Listener listener("frozen");
    // SIGSTOP freezes the listener without closing its socket: connections still queue there, but
    // nothing is read.
    listener.Signal(SIGSTOP);
    // A post only has to be handed over, so it succeeds against the frozen peer, while both sends
    // give up after 100 ms.
    EXPECT_TRUE(PostMessage("frozen", 7, 0, 0));
    EXPECT_EQ(SendMessageEx("frozen", 8, 0, 0, 100ms).status, SendStatus::TimedOut);
    // The tool's --timeout is in milliseconds; a send left unanswered exits with 3 and says so on
    // stderr.
    const Result r = RunWinmsg({"--timeout", "100", "send", "frozen", "9"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("did not answer"), std::string::npos) << r.err;
    listener.Signal(SIGCONT);
    // The post arrives; the sends timed out before they were read, yet the
    // listener runs them when it wakes (nobody waits for their results).
    const auto lines = listener.Lines(1);
    // Only the first line is checked: the post was issued before both sends, so it is printed
    // first.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "7 0 0");
}

TEST_F(ProcessMessaging, ACrashedListenerLeavesNothingInTheWay) {
    // Taken before the listener starts, to check the file that is left after the kill.
    const std::string path = WindowSocketPath("crashing");
    {
        // The inner scope destroys the Listener, so the checks below run with no listener process
        // left.
        Listener first("crashing");
        first.Signal(SIGKILL);
        // The process must have ended before the checks, else its socket could still answer.
        ASSERT_TRUE(first.Ended());
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << "a killed process leaves its socket";
    // A socket file with nobody listening counts as no window: posts fail, sends report NoWindow
    // and find exits with 1.
    EXPECT_FALSE(WindowExists("crashing"));
    EXPECT_FALSE(PostMessage("crashing", 1, 0, 0));
    EXPECT_EQ(SendMessageEx("crashing", 1, 0, 0).status, SendStatus::NoWindow);
    EXPECT_EQ(RunWinmsg({"find", "crashing"}).exitCode, 1);

    // A new listener of the same title takes over the leftover path and receives posts.
    Listener second("crashing");
    EXPECT_TRUE(PostMessage("crashing", 5, 6, 7));
    EXPECT_EQ(second.Lines(1), std::vector<std::string>{"5 6 7"});
}

TEST_F(ProcessMessaging, AListenerEndedBySignalWithdrawsItsTitle) {
    Listener listener("polite");
    const std::string path = WindowSocketPath("polite");
    ASSERT_TRUE(std::filesystem::exists(path));
    // Unlike SIGKILL, SIGTERM lets the listener exit normally with 0 and remove its socket file.
    listener.Signal(SIGTERM);
    ASSERT_TRUE(listener.Ended());
    EXPECT_EQ(listener.process().exitCode(), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ProcessMessaging, ASecondListenerOfOneTitleIsRefused) {
    Listener first("only-one");
    // Run to its end, since the refused listener exits while the first one still holds the title;
    // its stderr must name the title.
    const Result second = RunWinmsg({"listen", "only-one"});
    EXPECT_NE(second.exitCode, 0);
    EXPECT_NE(second.err.find("only-one"), std::string::npos) << second.err;
    EXPECT_TRUE(PostMessage("only-one", 3, 0, 0));
    // The first listener still owns the title and receives the post.
    EXPECT_EQ(first.Lines(1), std::vector<std::string>{"3 0 0"});
}

}  // namespace
