// winmsg: sends, posts, finds and listens to numbered window messages by
// title, for tests, scripts and for watching the programs talk.
#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/messaging/messaging.h"

namespace {

using platform::LPARAM;
using platform::WPARAM;

// The exit statuses: 0 success, 1 no window with that title (also a failed find), 2 bad command
// line, 3 any other failure.
constexpr int kExitOk = 0;
constexpr int kExitNoWindow = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFailed = 3;

const char kUsage[] =
    "usage: winmsg [--timeout MS] send TITLE MSG [WPARAM [LPARAM]]\n"
    "       winmsg post TITLE MSG [WPARAM [LPARAM]]\n"
    "       winmsg find TITLE\n"
    "       winmsg listen TITLE\n"
    "       winmsg path TITLE\n"
    "Numbers are decimal or 0x-hexadecimal; LPARAM may be negative.\n";

// Prints the specific problem, then the whole usage text, on stderr.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "winmsg: %s\n%s", problem.c_str(), kUsage);
    return kExitUsage;
}

// Decimal or 0x-hexadecimal, with an optional leading '-' when `negative`
// is allowed; the magnitude must fit `limit` (for negatives, limit + 1).
std::optional<std::uint64_t> ParseMagnitude(const std::string& text, std::uint64_t limit,
                                            bool* minus, bool negative) {
    // For example "-0x10" with negative allowed: '-' sets minus, the 0x prefix switches to base
    // 16, and the digits give 16.
    std::size_t i = 0;
    *minus = false;
    if (negative && i < text.size() && text[i] == '-') {
        *minus = true;
        ++i;
    }
    unsigned base = 10;
    // The prefix needs a digit after it; a bare "0x" stays decimal and fails on the 'x'.
    if (text.size() - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Rejects an empty string, a lone '-' and similar input with no digits.
    if (i >= text.size()) return std::nullopt;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        // Guards the multiply-add before doing it: value * base + digit stays in range exactly
        // when value is at most (max - digit) / base, rounded down.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / base) return std::nullopt;
        value = value * base + digit;
    }
    // The extra one lets a negative reach the most negative value, one beyond the positive limit.
    const std::uint64_t max = *minus ? limit + 1 : limit;
    if (value > max) return std::nullopt;
    return value;
}

// With negative false a leading '-' is not taken as a sign, so it fails as a bad digit.
std::optional<std::uint64_t> ParseUnsigned(const std::string& text, std::uint64_t limit) {
    bool minus = false;
    return ParseMagnitude(text, limit, &minus, false);
}

// For example "-1" gives magnitude 1, and ~1 + 1 is the all-ones pattern, which casts to -1.
std::optional<LPARAM> ParseSigned(const std::string& text) {
    bool minus = false;
    const auto magnitude = ParseMagnitude(
        text, static_cast<std::uint64_t>(std::numeric_limits<LPARAM>::max()), &minus, true);
    if (!magnitude) return std::nullopt;
    // Two's complement: -(2^63) comes out right without signed overflow.
    return static_cast<LPARAM>(minus ? ~*magnitude + 1 : *magnitude);
}

// WPARAM and LPARAM default to 0, so a message given without them carries zeros.
struct Message {
    std::string title;
    std::uint32_t msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Takes the arguments after the command: TITLE and MSG, then optionally WPARAM and LPARAM, each
// checked against its own range.
std::optional<Message> ParseMessage(const std::vector<std::string>& args, std::string* problem) {
    if (args.size() < 2 || args.size() > 4) {
        *problem = "expected TITLE MSG [WPARAM [LPARAM]]";
        return std::nullopt;
    }
    Message m;
    m.title = args[0];
    if (m.title.empty()) {
        *problem = "the title is empty";
        return std::nullopt;
    }
    const auto msg = ParseUnsigned(args[1], std::numeric_limits<std::uint32_t>::max());
    if (!msg) {
        *problem = "bad message number '" + args[1] + "'";
        return std::nullopt;
    }
    m.msg = static_cast<std::uint32_t>(*msg);
    if (args.size() > 2) {
        const auto w = ParseUnsigned(args[2], std::numeric_limits<WPARAM>::max());
        if (!w) {
            *problem = "bad WPARAM '" + args[2] + "'";
            return std::nullopt;
        }
        m.wParam = static_cast<WPARAM>(*w);
    }
    if (args.size() > 3) {
        const auto l = ParseSigned(args[3]);
        if (!l) {
            *problem = "bad LPARAM '" + args[3] + "'";
            return std::nullopt;
        }
        m.lParam = *l;
    }
    return m;
}

int NoWindow(const std::string& title) {
    std::fprintf(stderr, "winmsg: no window titled \"%s\"\n", title.c_str());
    return kExitNoWindow;
}

// Waits up to the timeout for the window's answer and prints that answer as a signed number on
// stdout.
int Send(const Message& m, std::chrono::milliseconds timeout) {
    const platform::SendOutcome outcome =
        platform::SendMessageEx(m.title, m.msg, m.wParam, m.lParam, timeout);
    switch (outcome.status) {
    case platform::SendStatus::Delivered:
        std::printf("%" PRIdPTR "\n", outcome.result);
        return kExitOk;
    case platform::SendStatus::NoWindow:
        return NoWindow(m.title);
    case platform::SendStatus::TimedOut:
        std::fprintf(stderr, "winmsg: \"%s\" did not answer within %lld ms\n", m.title.c_str(),
                     static_cast<long long>(timeout.count()));
        return kExitFailed;
    // Failed leaves the switch and reaches the closed-connection message below.
    case platform::SendStatus::Failed:
        break;
    }
    std::fprintf(stderr, "winmsg: \"%s\" closed the connection without an answer\n",
                 m.title.c_str());
    return kExitFailed;
}

int Post(const Message& m) {
    // Posting does not wait for an answer; after a failure the existence check separates a missing
    // window (status 1) from one that refuses messages (status 3).
    if (platform::PostMessage(m.title, m.msg, m.wParam, m.lParam)) return kExitOk;
    if (!platform::WindowExists(m.title)) return NoWindow(m.title);
    std::fprintf(stderr, "winmsg: \"%s\" takes no more messages now\n", m.title.c_str());
    return kExitFailed;
}

// Index 1 is written by the signal handler and index 0 is watched by the notifier; both stay -1
// until Listen creates the pair.
int signalPipe[2] = {-1, -1};

// Does nothing but one write, so the handler only wakes the event loop; errno is saved and
// restored so the code the signal interrupted sees no change.
void OnSignal(int) {
    const char byte = 1;
    const int saved = errno;
    [[maybe_unused]] auto n = write(signalPipe[1], &byte, 1);
    errno = saved;
}

int Listen(const std::string& title, int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Ending by a signal still withdraws the title's socket.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        std::perror("winmsg: socketpair");
        return kExitFailed;
    }
    QSocketNotifier quitNotifier(signalPipe[0], QSocketNotifier::Read);
    // A byte on the pair makes the notifier fire and quit the loop, so exec returns normally and
    // the stack objects are destroyed.
    QObject::connect(&quitNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);

    // The window object lives on Listen's stack for as long as the event loop runs.
    QObject window;
    const platform::HWND id =
        platform::RegisterWindow(title, &window, [](std::uint32_t msg, WPARAM w, LPARAM l) {
            // Each message becomes one line "MSG WPARAM LPARAM" and is flushed at once, so a
            // reader on a pipe sees it without delay; the window always answers 0.
            std::printf("%" PRIu32 " %" PRIuPTR " %" PRIdPTR "\n", msg, w, l);
            std::fflush(stdout);
            return platform::LRESULT{0};
        });
    if (!platform::WindowPublished(id)) {
        // An empty runtime folder means the folder itself was refused; otherwise the title is
        // assumed to be taken.
        if (platform::RuntimeFolder().empty())
            std::fprintf(stderr, "winmsg: the runtime folder is refused (wrong owner or mode)\n");
        else
            std::fprintf(stderr, "winmsg: cannot listen as \"%s\" (another window has that title?)\n",
                         title.c_str());
        return kExitFailed;
    }
    // quit() makes exec return 0, so ending by a signal still exits with status 0.
    return app.exec() == 0 ? kExitOk : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::chrono::milliseconds timeout = platform::kDefaultSendTimeout;
    // --timeout is only recognised as the very first argument; it accepts 1 to 86,400,000 ms, one
    // day, and rejects 0.
    if (!args.empty() && args[0] == "--timeout") {
        if (args.size() < 2) return Usage("--timeout needs a number of milliseconds");
        const auto ms = ParseUnsigned(args[1], 24u * 3600u * 1000u);
        if (!ms || *ms == 0) return Usage("bad timeout '" + args[1] + "'");
        timeout = std::chrono::milliseconds(*ms);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return Usage("no command");
    const std::string command = args[0];
    args.erase(args.begin());

    if (command == "send" || command == "post") {
        std::string problem;
        const auto m = ParseMessage(args, &problem);
        if (!m) return Usage(problem);
        // Only send uses the timeout; post returns without waiting.
        return command == "send" ? Send(*m, timeout) : Post(*m);
    }
    if (command == "find" || command == "listen" || command == "path") {
        if (args.size() != 1) return Usage(command + " takes one TITLE");
        if (args[0].empty()) return Usage("the title is empty");
        // find prints nothing and answers only through its exit status.
        if (command == "find") return platform::WindowExists(args[0]) ? kExitOk : kExitNoWindow;
        if (command == "path") {
            // An empty path means the runtime folder was refused.
            const std::string path = platform::WindowSocketPath(args[0]);
            if (path.empty()) {
                std::fprintf(stderr, "winmsg: the runtime folder is refused (wrong owner or mode)\n");
                return kExitFailed;
            }
            std::printf("%s\n", path.c_str());
            return kExitOk;
        }
        // Listen gets the original argc and argv because QCoreApplication needs them.
        return Listen(args[0], argc, argv);
    }
    // Help goes to stdout with status 0, unlike usage errors, which go to stderr with status 2.
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    return Usage("unknown command '" + command + "'");
}
