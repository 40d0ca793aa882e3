// virtual-mouse: emulates the mouse for tests and for running the service
// without hardware. The service reaches it through the virtual-mouse HID
// backend when FENNIMO_HID_EMULATOR names the socket.
//
//   virtual-mouse serve --socket PATH [--vendor HEX] [--product HEX] [fault options]
//   virtual-mouse level --socket PATH N
//   virtual-mouse unplug --socket PATH
//   virtual-mouse plug --socket PATH
//   virtual-mouse dump --socket PATH
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/hid/report_descriptor.h"
#include "platform/hid/virtual_socket.h"
#include "platform/hid/virtual_wire.h"
#include "tools/virtual-mouse/mouse_descriptors.h"
#include "tools/virtual-mouse/mouse_state.h"

namespace {

using platform::hid::ReportDescriptor;
namespace wire = platform::hid::wire;

// Cap on the bytes waiting to be sent to one client. Once a frame would push the buffer past
// 262,144 bytes, Queue drops that frame, so a client that stops reading costs bounded memory and
// loses later frames instead of holding up the others.
constexpr std::size_t kMaxQueuedBytes = 256 * 1024;

// Milliseconds from the monotonic clock, so due times for delayed answers do not move when the
// wall clock is changed. For example, 3 s and 250,000,000 ns gives 3250.
long long NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A connection starts as New. Open moves it to Control or Input and Watch moves it to Watch.
// Handle only accepts enumerate, open, watch, level, plug, unplug and dump from New connections,
// so each connection takes at most one role and never goes back.
enum class Role { New, Control, Input, Watch };

// One accepted connection. It holds the socket, the role, the node and collection chosen by a
// successful Open (used only by Control and Input), the partly received frames, and the bytes
// still waiting to be sent.
struct Client {
    int fd = -1;
    Role role = Role::New;
    std::uint8_t node = 0;
    std::uint8_t collection = 0;
    wire::FrameReader reader;
    std::vector<std::uint8_t> outgoing;
    // A delayed answer (slow transfers): sent when due.
    std::optional<std::vector<std::uint8_t>> delayed;
    // Time from NowMs when the delayed answer moves to outgoing; it only matters while delayed
    // holds a value.
    long long due = 0;
    // Marks a connection to end. Run closes the socket and removes the client only at the end of
    // its pass, so the Client stays valid for the rest of that pass.
    bool closing = false;
};

// A single-threaded poll loop over the listening socket, the signalfd and every client, holding
// the one emulated mouse state that all requests act on.
class Server {
public:
    // Each node's descriptor is parsed once, and descriptors_ keeps the same indexing as Nodes(),
    // which Open and SendInput rely on. Every descriptor is expected to parse, because the result
    // is dereferenced directly.
    Server(int listener, int signals, virtual_mouse::MouseState state)
        : listener_(listener), signals_(signals), state_(std::move(state)) {
        for (const auto& node : state_.Nodes()) {
            descriptors_.push_back(*platform::hid::ParseReportDescriptor(node.descriptor.data(), node.descriptor.size()));
        }
    }

    void Run() {
        for (;;) {
            // The pollfd list is rebuilt on every pass. Slot 0 is the listener, slot 1 the
            // signalfd, then one slot per client in list order.
            std::vector<pollfd> fds{{listener_, POLLIN, 0}, {signals_, POLLIN, 0}};
            long long nextDue = -1;
            for (auto& client : clients_) {
                short events = POLLIN;
                if (!client.outgoing.empty()) events |= POLLOUT;
                fds.push_back({client.fd, events, 0});
                if (client.delayed && (nextDue < 0 || client.due < nextDue)) nextDue = client.due;
            }
            // poll waits only until the earliest delayed answer is due, or forever if none is
            // pending. For example, due 1500 and now 1200 gives 300 ms, and an overdue answer
            // gives 0, so poll returns at once.
            const int timeout = nextDue < 0 ? -1 : static_cast<int>(std::max(0LL, nextDue - NowMs()));
            if (::poll(fds.data(), fds.size(), timeout) < 0) {
                // EINTR retries the pass; any other poll error ends Run, just as a signal does.
                if (errno == EINTR) continue;
                return;
            }
            // Any event on the signalfd (SIGTERM, SIGINT or SIGHUP, blocked in Serve) stops the
            // server without reading the signal.
            if (fds[1].revents != 0) return;
            if (fds[0].revents & POLLIN) Accept();
            std::size_t i = 2;
            for (auto& client : clients_) {
                // A client accepted just above has no slot in this pass. The bounds check and the
                // fd match skip it until the next pass.
                if (i >= fds.size()) break;
                const pollfd& p = fds[i++];
                if (p.fd != client.fd) continue;
                if (p.revents & POLLIN) ReadFrom(client);
                // Hang-up is checked after reading, so data that arrives together with the hang-up
                // is still handled.
                if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) client.closing = true;
            }
            // Delayed answers that are due move into outgoing first, then every client gets one
            // flush attempt in the same pass.
            const long long now = NowMs();
            for (auto& client : clients_) {
                if (client.delayed && client.due <= now) {
                    Queue(client, *client.delayed);
                    client.delayed.reset();
                }
                Flush(client);
            }
            // Removal comes last, so Unplug can mark other clients closing while they are being
            // iterated.
            clients_.remove_if([](const Client& client) {
                if (!client.closing) return false;
                ::close(client.fd);
                return true;
            });
        }
    }

private:
    void Accept() {
        // Non-blocking, so recv and send in the loop never stall the other clients.
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        // Connections for which PeerIsSameUser is false are closed before they ever become
        // clients.
        if (!wire::PeerIsSameUser(fd)) {
            ::close(fd);
            return;
        }
        Client client;
        client.fd = fd;
        clients_.push_back(std::move(client));
    }

    // Reads at most 8 KiB per readiness, then handles every complete frame buffered so far. A recv
    // of 0 means the peer closed. Handling stops as soon as a frame leaves the connection closing.
    void ReadFrom(Client& client) {
        std::uint8_t chunk[8192];
        const ssize_t n = ::recv(client.fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
            client.closing = true;
            return;
        }
        client.reader.Append(chunk, static_cast<std::size_t>(n));
        for (;;) {
            wire::Frame frame;
            const auto result = client.reader.Next(&frame);
            // NeedMore keeps the partial frame in the reader for the next recv. Broken closes the
            // connection without an answer.
            if (result == wire::FrameReader::Result::NeedMore) return;
            if (result == wire::FrameReader::Result::Broken) {
                client.closing = true;
                return;
            }
            Handle(client, frame);
            if (client.closing) return;
        }
    }

    void Queue(Client& client, const std::vector<std::uint8_t>& frame) {
        if (client.closing) return;
        // A frame is added whole or not at all, so the stream never carries half a frame. For
        // example, with 262,000 bytes queued, a 200-byte frame is dropped because 262,200 is more
        // than 262,144.
        if (client.outgoing.size() + frame.size() > kMaxQueuedBytes) return;  // a reader that never reads
        client.outgoing.insert(client.outgoing.end(), frame.begin(), frame.end());
    }

    void Reply(Client& client, wire::Type type, const std::vector<std::uint8_t>& body) {
        Queue(client, wire::Encode(type, body));
    }

    void Flush(Client& client) {
        while (!client.outgoing.empty() && !client.closing) {
            // MSG_NOSIGNAL turns a vanished peer into an EPIPE error, which marks the client
            // closing, instead of a SIGPIPE that would kill the server. A partial send erases only
            // the bytes that went out, and EAGAIN leaves the rest for the next pass.
            const ssize_t n = ::send(client.fd, client.outgoing.data(), client.outgoing.size(), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno != EAGAIN) client.closing = true;
                return;
            }
            client.outgoing.erase(client.outgoing.begin(), client.outgoing.begin() + n);
        }
    }

    // Malformed frames and requests that do not fit the connection's role
    // are dropped without an answer.
    void Handle(Client& client, const wire::Frame& frame) {
        switch (frame.type) {
        case wire::Type::Enumerate:
            if (client.role != Role::New || !frame.body.empty()) return;
            // While unplugged, Enumerate answers an empty node list.
            Reply(client, wire::Type::NodeList, wire::EncodeNodeList(state_.present() ? state_.Nodes()
                                                                                     : std::vector<wire::NodeRecord>{}));
            return;
        case wire::Type::Open: {
            if (client.role != Role::New) return;
            const auto request = wire::DecodeOpen(frame.body);
            if (!request) return;
            // The node and collection are checked against the parsed descriptors. On failure the
            // role stays New, so the client may try Open again. Either way the status byte is 1 or
            // 0.
            const bool ok = state_.present() && request->node < descriptors_.size() &&
                            request->collection < descriptors_[request->node].collections.size();
            if (ok) {
                // Any mode other than Control opens the handle for input reports.
                client.role = request->mode == wire::OpenMode::Control ? Role::Control : Role::Input;
                client.node = request->node;
                client.collection = request->collection;
            }
            Reply(client, wire::Type::Status, {static_cast<std::uint8_t>(ok)});
            return;
        }
        case wire::Type::SetFeature:
        case wire::Type::GetFeature:
            if (client.role != Role::Control) return;
            Transfer(client, frame);
            return;
        case wire::Type::Watch:
            if (client.role != Role::New || !frame.body.empty()) return;
            client.role = Role::Watch;
            return;
        case wire::Type::Level: {
            const auto level = wire::DecodeLevel(frame.body);
            if (client.role != Role::New || !level) return;
            // The level goes out as the input report {2, 0, level, 0}. Its first byte is what
            // SendInput matches against each Input client's collection. The status is 0 only while
            // unplugged: it is 1 even when no client takes the report.
            Reply(client, wire::Type::Status, {static_cast<std::uint8_t>(SendInput({2, 0, *level, 0}))});
            return;
        }
        case wire::Type::Unplug:
            if (client.role != Role::New || !frame.body.empty()) return;
            // Unplug and Plug answer 1 even when the mouse is already in that state, because both
            // return early without doing anything.
            Unplug();
            Reply(client, wire::Type::Status, {1});
            return;
        case wire::Type::Plug:
            if (client.role != Role::New || !frame.body.empty()) return;
            Plug();
            Reply(client, wire::Type::Status, {1});
            return;
        case wire::Type::Dump:
            if (client.role != Role::New || !frame.body.empty()) return;
            Reply(client, wire::Type::DumpReply, wire::EncodeDump(state_.Dump()));
            return;
        default:
            return;
        }
    }

    // A SetFeature body must pass IsReport and a GetFeature body must decode; otherwise the frame
    // is dropped without an answer. The mouse state computes the result, and that result may ask
    // for an unplug.
    void Transfer(Client& client, const wire::Frame& frame) {
        const auto& descriptor = descriptors_[client.node];
        virtual_mouse::TransferResult result;
        if (frame.type == wire::Type::SetFeature) {
            if (!wire::IsReport(frame.body)) return;
            result = state_.SetFeature(descriptor, client.collection, frame.body);
        } else {
            const auto request = wire::DecodeGet(frame.body);
            if (!request) return;
            result = state_.GetFeature(descriptor, client.collection, *request);
        }
        if (result.unplug) {
            // The mouse vanishes in the middle of the transfer: no answer.
            Unplug();
            return;
        }
        std::vector<std::uint8_t> answer;
        if (frame.type == wire::Type::SetFeature) {
            answer = wire::Encode(wire::Type::Status, {static_cast<std::uint8_t>(result.ok)});
        } else {
            // A GetReply body is the ok byte followed by the report. For example, an ok 3-byte
            // report becomes {1, r0, r1, r2}.
            std::vector<std::uint8_t> body(1 + result.report.size());
            body[0] = static_cast<std::uint8_t>(result.ok);
            std::copy(result.report.begin(), result.report.end(), body.begin() + 1);
            answer = wire::Encode(wire::Type::GetReply, body);
        }
        // With slowMs set, the answer waits in delayed until Run queues it at the due time. A
        // second transfer before then replaces the held answer.
        if (state_.faults().slowMs > 0) {
            client.delayed = std::move(answer);
            client.due = NowMs() + state_.faults().slowMs;
        } else {
            Queue(client, answer);
        }
    }

    // Sends the report to Input clients whose collection lists its first byte among inputIds, so
    // the report must not be empty. Returns false only while unplugged.
    bool SendInput(const std::vector<std::uint8_t>& report) {
        if (!state_.present()) return false;
        const auto frame = wire::Encode(wire::Type::Input, report);
        for (auto& client : clients_) {
            if (client.role != Role::Input) continue;
            const auto& collection = descriptors_[client.node].collections[client.collection];
            if (std::find(collection.inputIds.begin(), collection.inputIds.end(), report[0]) ==
                collection.inputIds.end()) {
                continue;
            }
            Queue(client, frame);
        }
        return true;
    }

    void Notify(bool arrived) {
        // Notice body 1 means the mouse arrived and 0 means it left. Only Watch connections
        // receive it.
        const auto frame = wire::Encode(wire::Type::Notice, {static_cast<std::uint8_t>(arrived)});
        for (auto& client : clients_) {
            if (client.role == Role::Watch) Queue(client, frame);
        }
    }

    // Does nothing if already unplugged.
    void Unplug() {
        if (!state_.present()) return;
        state_.set_present(false);
        // Every open handle ends, as the device node disappears.
        for (auto& client : clients_) {
            if (client.role == Role::Control || client.role == Role::Input) {
                // Pending output is dropped, so closed handles never see answers queued before the
                // unplug. Watch and New connections stay open.
                client.outgoing.clear();
                client.delayed.reset();
                client.closing = true;
            }
        }
        Notify(false);
    }

    // Plug reopens nothing: clients must send Open again on a new connection.
    void Plug() {
        if (state_.present()) return;
        state_.set_present(true);
        Notify(true);
    }

    int listener_;
    int signals_;
    virtual_mouse::MouseState state_;
    std::vector<ReportDescriptor> descriptors_;
    std::list<Client> clients_;
};

int Usage() {
    std::fputs(
        "usage: virtual-mouse serve --socket PATH [--vendor HEX] [--product HEX]\n"
        "                           [--fail-settings-sets N] [--garbage-gets N]\n"
        "                           [--slow-ms MS] [--unplug-on-transfer N] [--unplugged]\n"
        "       virtual-mouse level --socket PATH N\n"
        "       virtual-mouse unplug --socket PATH\n"
        "       virtual-mouse plug --socket PATH\n"
        "       virtual-mouse dump --socket PATH\n",
        stderr);
    // Exit status 2 marks a bad command line, kept apart from 1, which commands use for failures.
    return 2;
}

// Accepts only a whole string of digits in the base, up to max. It rejects empty text, trailing
// characters, overflow and a leading '-', which strtoul would otherwise wrap. For example, "1F" in
// base 16 gives 31, and "12x" and "-1" give nothing.
std::optional<unsigned long> ParseNumber(const char* text, int base, unsigned long max) {
    if (text == nullptr || *text == '\0') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, base);
    if (errno != 0 || *end != '\0' || value > max || text[0] == '-') return std::nullopt;
    return value;
}

int Serve(const std::string& socketPath, virtual_mouse::MouseState state) {
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGHUP);
    // The signals are blocked before signalfd is created, so they queue for the fd and wake poll
    // instead of terminating the process.
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    const int signals = ::signalfd(-1, &mask, SFD_CLOEXEC);
    const int listener = platform::hid::wire::ListenAt(socketPath);
    if (signals < 0 || listener < 0) {
        std::fprintf(stderr, "virtual-mouse: cannot listen on %s\n", socketPath.c_str());
        return 1;
    }
    struct stat own{};
    // Records which file the new socket is, so that only this file is removed at exit.
    const bool known = ::lstat(socketPath.c_str(), &own) == 0;
    // Tells a parent that waits on our output that clients may connect now.
    std::puts("ready");
    std::fflush(stdout);
    Server(listener, signals, std::move(state)).Run();
    ::close(listener);
    // Only our own socket goes: a newer mouse may have taken the path over.
    struct stat now{};
    // The file is unlinked only if its inode and device still match the socket this server
    // created.
    if (known && ::lstat(socketPath.c_str(), &now) == 0 && now.st_ino == own.st_ino && now.st_dev == own.st_dev) {
        ::unlink(socketPath.c_str());
    }
    return 0;
}

// A one-shot client: connect, send one frame and wait for one reply, with 10000 passed as
// ReceiveFrame's limit. Returns nothing if the connect fails; the reply also stays empty if the
// send fails.
std::optional<wire::Frame> Ask(const std::string& socketPath, wire::Type type, const std::vector<std::uint8_t>& body) {
    const int fd = wire::ConnectTo(socketPath);
    if (fd < 0) {
        std::fprintf(stderr, "virtual-mouse: no virtual mouse at %s\n", socketPath.c_str());
        return std::nullopt;
    }
    std::optional<wire::Frame> reply;
    wire::FrameReader reader;
    if (wire::SendFrame(fd, type, body)) reply = wire::ReceiveFrame(fd, reader, 10000);
    ::close(fd);
    return reply;
}

// Two uppercase hex digits per byte; for example, {0x0A, 0xFF} gives "0AFF".
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (auto byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    return text;
}

}  // namespace

// Parses all options first, then dispatches on the command. Fault, vendor, product and --unplugged
// options are accepted for every command but only used by serve.
int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    std::string socketPath;
    virtual_mouse::Faults faults;
    std::uint16_t vendor = virtual_mouse::kVendorId;
    std::uint16_t product = virtual_mouse::kProductId;
    bool present = true;
    std::vector<std::string> positional;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // number() always consumes the next argument. A failed parse leaves parsed empty, so the
        // chain falls through to Usage, because the option starts with '-'.
        auto number = [&](int base, unsigned long max) {
            ++i;
            return ParseNumber(value, base, max);
        };
        std::optional<unsigned long> parsed;
        if (option == "--socket" && value != nullptr) {
            socketPath = value;
            ++i;
        } else if (option == "--vendor" && (parsed = number(16, 0xFFFF))) {
            vendor = static_cast<std::uint16_t>(*parsed);
        } else if (option == "--product" && (parsed = number(16, 0xFFFF))) {
            product = static_cast<std::uint16_t>(*parsed);
        } else if (option == "--fail-settings-sets" && (parsed = number(10, 1000000))) {
            faults.failSettingsSets = static_cast<int>(*parsed);
        } else if (option == "--garbage-gets" && (parsed = number(10, 1000000))) {
            faults.garbageGets = static_cast<int>(*parsed);
        } else if (option == "--slow-ms" && (parsed = number(10, 60000))) {
            faults.slowMs = static_cast<int>(*parsed);
        } else if (option == "--unplug-on-transfer" && (parsed = number(10, 1000000))) {
            faults.unplugOnTransfer = static_cast<int>(*parsed);
        } else if (option == "--unplugged") {
            present = false;
        } else if (!option.empty() && option[0] != '-') {
            positional.push_back(option);
        } else {
            return Usage();
        }
    }
    if (socketPath.empty()) return Usage();

    if (command == "serve" && positional.empty()) {
        virtual_mouse::MouseState state(vendor, product, faults);
        state.set_present(present);
        return Serve(socketPath, std::move(state));
    }
    if (command == "level" && positional.size() == 1) {
        const auto level = ParseNumber(positional[0].c_str(), 10, 255);
        if (!level) return Usage();
        auto reply = Ask(socketPath, wire::Type::Level, {static_cast<std::uint8_t>(*level)});
        // Exits 0 only for a Status reply whose flag decodes to true. A missing server, a wrong
        // reply type or a false flag all give 1.
        return reply && reply->type == wire::Type::Status && wire::DecodeFlag(reply->body) == true ? 0 : 1;
    }
    if ((command == "unplug" || command == "plug") && positional.empty()) {
        auto reply = Ask(socketPath, command == "unplug" ? wire::Type::Unplug : wire::Type::Plug, {});
        return reply && reply->type == wire::Type::Status && wire::DecodeFlag(reply->body) == true ? 0 : 1;
    }
    if (command == "dump" && positional.empty()) {
        auto reply = Ask(socketPath, wire::Type::Dump, {});
        if (!reply || reply->type != wire::Type::DumpReply) return 1;
        auto state = wire::DecodeDump(reply->body);
        if (!state) return 1;
        // Settings and buttons print as hex, and resets prints as a decimal count.
        std::printf("settings: %s\nbuttons: %s\nresets: %u\n", Hex(state->settings).c_str(),
                    Hex(state->buttons).c_str(), static_cast<unsigned>(state->resets));
        return 0;
    }
    return Usage();
}
