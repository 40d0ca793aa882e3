/*
 * Presents HID devices served by a separate tool over a local socket, through the same Backend,
 * Device and DeviceWatch interfaces the hidraw backend uses. Enumerate lists the tool's nodes over
 * a fresh connection and parses each node's report descriptor into one interface per top-level
 * collection, named "<socket>#<node>#<collection>". Open parses that name back, reads the
 * descriptor again and opens two connections, one for feature transfers and one for input reports.
 * VirtualWatch runs a thread that turns the tool's notices, the loss of its connection and the
 * socket name reappearing in its folder into arrivals and removals. MakeBackend chooses this
 * backend only when FENNIMO_HID_EMULATOR names a socket.
 */
#include "platform/hid/virtual_backend.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "platform/hid/event_fd.h"
#include "platform/hid/hidraw_backend.h"
#include "platform/hid/report_descriptor.h"
#include "platform/hid/virtual_socket.h"

namespace platform::hid {
namespace {

// As long as a USB control transfer may take before the kernel gives up.
constexpr int kTransferTimeoutMs = 5000;

// Owns one descriptor and closes it when destroyed; because it cannot be copied, no descriptor is
// closed twice.
class Socket {
public:
    explicit Socket(int fd = -1) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// Each call uses its own short-lived connection and returns nullopt if connecting, sending or
// receiving fails, if the first frame isn't a NodeList, or if the list doesn't decode; wakeFd is
// handed on to ReceiveFrame.
std::optional<std::vector<wire::NodeRecord>> ListNodes(const std::string& socketPath, int wakeFd = -1) {
    Socket socket(wire::ConnectTo(socketPath));
    if (!socket.valid() || !wire::SendFrame(socket.fd(), wire::Type::Enumerate)) return std::nullopt;
    wire::FrameReader reader;
    auto frame = wire::ReceiveFrame(socket.fd(), reader, kTransferTimeoutMs, wakeFd);
    if (!frame || frame->type != wire::Type::NodeList) return std::nullopt;
    return wire::DecodeNodeList(frame->body);
}

// Interface paths are "<socket>#<node>#<collection>".
std::string InterfacePath(const std::string& socketPath, std::size_t node, std::size_t collection) {
    // Example: socket "s", node 2 and collection 0 give "s#2#0".
    return socketPath + "#" + std::to_string(node) + "#" + std::to_string(collection);
}

bool SplitInterfacePath(const std::string& socketPath, const std::string& path, std::size_t* node,
                        std::size_t* collection) {
    const std::string prefix = socketPath + "#";
    // rfind at position 0 works as a prefix test.
    if (path.rfind(prefix, 0) != 0) return false;
    const std::string rest = path.substr(prefix.size());
    const auto hash = rest.find('#');
    // Both parts must be non-empty and the rest at most 8 characters long, so stoul below gets
    // only short, all-digit text.
    if (hash == std::string::npos || hash == 0 || hash + 1 == rest.size() || rest.size() > 8) return false;
    const std::string first = rest.substr(0, hash);
    const std::string second = rest.substr(hash + 1);
    auto digits = [](const std::string& text) { return std::all_of(text.begin(), text.end(), ::isdigit); };
    if (!digits(first) || !digits(second)) return false;
    *node = static_cast<std::size_t>(std::stoul(first));
    *collection = static_cast<std::size_t>(std::stoul(second));
    // Indices above 255 are refused because the Open request carries each one in a byte. Example:
    // "s#12#3" gives node 12 and collection 3, while "s#256#0" is refused.
    return *node <= 0xFF && *collection <= 0xFF;
}

// `reader` keeps whatever arrived after the answer (an input report may
// follow it at once).
int OpenConnection(const std::string& socketPath, std::size_t node, std::size_t collection, wire::OpenMode mode,
                   wire::FrameReader& reader) {
    // On success the caller owns the returned descriptor; on any failure the descriptor is closed
    // here and -1 is returned.
    const int fd = wire::ConnectTo(socketPath);
    if (fd < 0) return -1;
    wire::OpenRequest request{static_cast<std::uint8_t>(node), static_cast<std::uint8_t>(collection), mode};
    std::optional<wire::Frame> reply;
    if (wire::SendFrame(fd, wire::Type::Open, wire::EncodeOpen(request))) {
        reply = wire::ReceiveFrame(fd, reader, kTransferTimeoutMs);
    }
    // The decoded flag is compared with true, so a flag that doesn't decode counts as a refusal.
    if (!reply || reply->type != wire::Type::Status || wire::DecodeFlag(reply->body) != true) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class VirtualDevice final : public Device {
public:
    // Takes ownership of both descriptors; the input reader arrives with any bytes already read
    // after the Open answer.
    VirtualDevice(int control, int input, wire::FrameReader inputReader, ReportDescriptor descriptor,
                  std::size_t collection)
        : control_(control),
          input_(input),
          inputReader_(std::move(inputReader)),
          descriptor_(std::move(descriptor)),
          collection_(collection) {}

    bool SetFeature(const std::uint8_t* buffer, std::size_t length) override {
        // The check runs locally first, so a buffer with the wrong length or id never reaches the
        // tool.
        if (!FeatureReportFits(descriptor_, collection_, buffer, length)) return false;
        auto reply = Transfer(wire::Type::SetFeature, {buffer, buffer + length});
        return reply && reply->type == wire::Type::Status && wire::DecodeFlag(reply->body) == true;
    }

    bool GetFeature(std::uint8_t* buffer, std::size_t length) override {
        if (!FeatureReportFits(descriptor_, collection_, buffer, length)) return false;
        // Asks for the report named by buffer[0], using the caller's length.
        wire::GetRequest request{buffer[0], static_cast<std::uint16_t>(length)};
        auto reply = Transfer(wire::Type::GetFeature, wire::EncodeGet(request));
        // The first body byte is a status that must be 1; the report bytes follow it.
        if (!reply || reply->type != wire::Type::GetReply || reply->body.empty() || reply->body[0] != 1) return false;
        // Copies no more than the caller's buffer holds. Example: a length of 40 and a 41-byte
        // body copy 40 bytes, while a body holding only the status byte fails.
        const std::size_t count = std::min(length, reply->body.size() - 1);
        if (count == 0) return false;
        std::copy_n(reply->body.begin() + 1, count, buffer);
        return true;
    }

    ReadResult ReadInput(std::uint8_t* buffer, std::size_t length, std::size_t* received) override {
        *received = 0;
        for (;;) {
            if (cancel_.IsSet()) return ReadResult::Cancelled;
            // Waits with no timeout and also passes the cancel event's descriptor; IsSet is
            // checked again after the wait, so a cancel wins over a frame that arrived with it.
            auto frame = wire::ReceiveFrame(input_.fd(), inputReader_, -1, cancel_.fd());
            if (cancel_.IsSet()) return ReadResult::Cancelled;
            if (!frame) return ReadResult::Failed;  // the device went away
            // Frames of other types and bodies that aren't reports are skipped, and the wait
            // starts over.
            if (frame->type != wire::Type::Input || !wire::IsReport(frame->body)) continue;
            auto report = InputReportForCollection(descriptor_, collection_, frame->body.data(), frame->body.size());
            // Reports that belong to the node's other collections are skipped.
            if (!report) continue;
            // A report longer than the buffer is cut to fit, and received gives the number of
            // bytes copied.
            const std::size_t count = std::min(length, report->size());
            std::copy_n(report->begin(), count, buffer);
            *received = count;
            return ReadResult::Report;
        }
    }

    void Cancel() override { cancel_.Set(); }

private:
    // One request and its answer. A transfer that got no answer leaves the
    // stream out of step (a late answer would pass for the next one's), so
    // the handle fails every later transfer, as a device that stopped
    // answering does.
    std::optional<wire::Frame> Transfer(wire::Type type, const std::vector<std::uint8_t>& body) {
        // Once broken, every later transfer fails without touching the socket.
        if (broken_) return std::nullopt;
        std::optional<wire::Frame> reply;
        if (wire::SendFrame(control_.fd(), type, body)) {
            reply = wire::ReceiveFrame(control_.fd(), controlReader_, kTransferTimeoutMs);
        }
        if (!reply) broken_ = true;
        return reply;
    }

    // Transfer reads only control_ through controlReader_, and ReadInput reads only input_ through
    // inputReader_.
    Socket control_;
    Socket input_;
    wire::FrameReader controlReader_;
    wire::FrameReader inputReader_;
    ReportDescriptor descriptor_;
    std::size_t collection_;
    EventFd cancel_;
    bool broken_ = false;
};

// Notices come from the tool over a watch connection. The tool may also end
// and come back (a new one on the same socket): its end is a removal, and a
// new socket under the name (seen through inotify on the folder, without
// polling) is an arrival when the new tool has the mouse plugged in.
class VirtualWatch final : public DeviceWatch {
public:
    VirtualWatch(std::string socketPath, int folderWatch, std::function<void(DeviceChange)> notice)
        : socketPath_(std::move(socketPath)), folderWatch_(folderWatch), notice_(std::move(notice)) {
        // Connect runs on the calling thread before the thread starts, so connection_ and present_
        // are set before Run first reads them.
        Connect();
        thread_ = std::thread([this] { Run(); });
    }
    ~VirtualWatch() override {
        // The thread is stopped and joined before the descriptors it polls are closed.
        stop_.Set();
        thread_.join();
        CloseConnection();
        if (folderWatch_ >= 0) ::close(folderWatch_);
    }

    // Neither a tool to ask nor a folder to watch: no notice can ever come.
    bool Deaf() const { return connection_ < 0 && folderWatch_ < 0; }

private:
    void Run() {
        while (!stop_.IsSet()) {
            // The set is rebuilt on every turn because the handlers below may close or replace
            // these descriptors; poll ignores entries whose descriptor is negative.
            pollfd fds[3] = {{stop_.fd(), POLLIN, 0}, {folderWatch_, POLLIN, 0}, {connection_, POLLIN, 0}};
            if (::poll(fds, 3, -1) < 0) {
                // A signal restarts the wait; any other poll error ends the thread.
                if (errno == EINTR) continue;
                return;
            }
            // A stop takes precedence over any other pending event.
            if (fds[0].revents != 0) return;
            // The old tool's end first, then the new one's arrival.
            if (fds[2].revents != 0) ReadConnection();
            if (fds[1].revents != 0) ReadFolderEvents();
        }
    }

    void ReadConnection() {
        std::uint8_t chunk[512];
        // MSG_DONTWAIT keeps the thread from blocking when poll woke with nothing to read.
        const ssize_t n = ::recv(connection_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        // 0 means the tool closed the connection; any other error also counts as losing it.
        if (n <= 0) {
            Lost();
            return;
        }
        reader_.Append(chunk, static_cast<std::size_t>(n));
        wire::Frame frame;
        for (;;) {
            // One chunk may complete several frames, so frames are drained until more bytes are
            // needed.
            const auto result = reader_.Next(&frame);
            if (result == wire::FrameReader::Result::NeedMore) return;
            if (result == wire::FrameReader::Result::Broken) {
                Lost();
                return;
            }
            if (frame.type != wire::Type::Notice) continue;
            const auto arrived = wire::DecodeFlag(frame.body);
            // A notice whose flag doesn't decode is skipped.
            if (!arrived) continue;
            // present_ follows the last notice, so Lost knows whether a removal is owed.
            present_ = *arrived;
            notice_(*arrived ? DeviceChange::Arrival : DeviceChange::Removal);
        }
    }

    // The tool ended: its mouse went with it.
    void Lost() {
        CloseConnection();
        // A removal is sent only if the mouse was reported present, so losing a tool without a
        // mouse stays silent.
        if (present_) {
            present_ = false;
            notice_(DeviceChange::Removal);
        }
    }

    void ReadFolderEvents() {
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = ::read(folderWatch_, buffer, sizeof buffer);
        // The descriptor was opened with IN_NONBLOCK, so EAGAIN just means nothing is waiting.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        // End of file or a real error stops folder watching; notices from the connection still
        // arrive.
        if (n <= 0) {
            ::close(folderWatch_);
            folderWatch_ = -1;
            return;
        }
        bool appeared = false;
        bool folderGone = false;
        // Events vary in length, since each header is followed by event->len name bytes; the loop
        // steps over both and stops once a whole header no longer fits.
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Only a create or move-in under the socket's own file name counts.
            if ((event->mask & (IN_CREATE | IN_MOVED_TO)) != 0 && event->len > 0 && name_ == event->name) {
                appeared = true;
            }
            // Events were lost: the name may have come back among them.
            if ((event->mask & IN_Q_OVERFLOW) != 0 && connection_ < 0) appeared = true;
            // IN_IGNORED means the kernel dropped the watch, for example because the folder was
            // deleted.
            if ((event->mask & IN_IGNORED) != 0) folderGone = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        if (folderGone) {
            // The folder was removed: nothing can appear in it any more.
            ::close(folderWatch_);
            folderWatch_ = -1;
        }
        if (!appeared) return;
        // A new tool took the name; an earlier one that still runs is no
        // longer reachable through it.
        CloseConnection();
        // Notices that follow: present before and after gives a single Arrival with no Removal
        // first, present only before gives a Removal, and absent both times gives nothing.
        const bool wasPresent = present_;
        Connect();
        if (present_) {
            notice_(DeviceChange::Arrival);
        } else if (wasPresent) {
            notice_(DeviceChange::Removal);
        }
    }

    // Connects and subscribes first, then asks whether the mouse is plugged
    // in, so that a plug in between is not missed.
    void Connect() {
        // Starts from absent with a fresh reader, so bytes from an old connection never mix with
        // the new one; on any failure below, connection_ stays -1 as both callers leave it.
        present_ = false;
        reader_ = wire::FrameReader();
        const int fd = wire::ConnectTo(socketPath_);
        if (fd < 0) return;
        if (!wire::SendFrame(fd, wire::Type::Watch)) {
            ::close(fd);
            return;
        }
        connection_ = fd;
        // The question goes over a second connection, with stop_'s descriptor passed to
        // ReceiveFrame as its wake descriptor.
        const auto nodes = ListNodes(socketPath_, stop_.fd());
        // An empty node list, or a question that failed, counts as no mouse.
        present_ = nodes && !nodes->empty();
    }

    void CloseConnection() {
        if (connection_ >= 0) ::close(connection_);
        connection_ = -1;
    }

    std::string socketPath_;
    // Initialized after socketPath_ because it is declared after it. Keeps the last path part:
    // "dir/tool.sock" gives "tool.sock", and with no slash, npos + 1 wraps to 0 and the whole path
    // is kept.
    std::string name_ = socketPath_.substr(socketPath_.rfind('/') + 1);
    int folderWatch_;
    // -1 while not connected.
    int connection_ = -1;
    wire::FrameReader reader_;
    bool present_ = false;
    std::function<void(DeviceChange)> notice_;
    EventFd stop_;
    std::thread thread_;
};

class VirtualBackend final : public Backend {
public:
    explicit VirtualBackend(std::string socketPath) : socketPath_(std::move(socketPath)) {}

    std::vector<InterfaceInfo> Enumerate() override {
        std::vector<InterfaceInfo> interfaces;
        auto nodes = ListNodes(socketPath_);
        if (!nodes) return interfaces;
        // n counts every listed node, including skipped ones, so the index in each path is the
        // node's position in the tool's list, which Open looks up again.
        for (std::size_t n = 0; n < nodes->size(); ++n) {
            const auto& node = (*nodes)[n];
            // A node whose descriptor is malformed yields no interfaces.
            auto descriptor = ParseReportDescriptor(node.descriptor.data(), node.descriptor.size());
            if (!descriptor) continue;
            for (std::size_t c = 0; c < descriptor->collections.size(); ++c) {
                InterfaceInfo info;
                info.path = InterfacePath(socketPath_, n, c);
                info.vendorId = node.vendorId;
                info.productId = node.productId;
                info.inputReportLength = descriptor->collections[c].inputLength;
                info.featureReportLength = descriptor->collections[c].featureLength;
                interfaces.push_back(std::move(info));
            }
        }
        return interfaces;
    }

    std::unique_ptr<Device> Open(const InterfaceInfo& info) override {
        std::size_t node = 0;
        std::size_t collection = 0;
        if (!SplitInterfacePath(socketPath_, info.path, &node, &collection)) return nullptr;
        // The node list and descriptor are read again rather than cached, so Open depends only on
        // the path.
        auto nodes = ListNodes(socketPath_);
        if (!nodes || node >= nodes->size()) return nullptr;
        const auto& raw = (*nodes)[node].descriptor;
        auto descriptor = ParseReportDescriptor(raw.data(), raw.size());
        // The collection must be a top-level collection of the descriptor as it reads now.
        if (!descriptor || collection >= descriptor->collections.size()) return nullptr;
        wire::FrameReader controlReader;
        // The control connection opens first; if the input connection then fails, control is
        // closed before returning.
        const int control = OpenConnection(socketPath_, node, collection, wire::OpenMode::Control, controlReader);
        if (control < 0) return nullptr;
        wire::FrameReader inputReader;
        const int input = OpenConnection(socketPath_, node, collection, wire::OpenMode::Input, inputReader);
        if (input < 0) {
            ::close(control);
            return nullptr;
        }
        // Only the input reader is handed over; the device starts its control reader empty.
        return std::make_unique<VirtualDevice>(control, input, std::move(inputReader), std::move(*descriptor),
                                               collection);
    }

    std::unique_ptr<DeviceWatch> Watch(std::function<void(DeviceChange)> notice) override {
        // The folder is watched for the socket's name before the first
        // connection, so a tool that starts in between is not missed.
        const auto slash = socketPath_.rfind('/');
        // The socket's folder: "a/b.sock" watches "a", "/b.sock" watches "/", and a bare "b.sock"
        // watches ".".
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : socketPath_.substr(0, slash);
        int folderWatch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // If inotify can't be set up or the folder can't be watched (IN_ONLYDIR refuses anything
        // that isn't a folder), the watch runs on the connection alone.
        if (folderWatch >= 0 &&
            ::inotify_add_watch(folderWatch, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR) < 0) {
            ::close(folderWatch);
            folderWatch = -1;
        }
        auto watch = std::make_unique<VirtualWatch>(socketPath_, folderWatch, std::move(notice));
        // With neither source there is no watch to return; destroying it stops its thread.
        if (watch->Deaf()) return nullptr;
        return watch;
    }

private:
    std::string socketPath_;
};

}  // namespace

std::unique_ptr<Backend> MakeVirtualBackend(std::string socketPath) {
    return std::make_unique<VirtualBackend>(std::move(socketPath));
}

std::unique_ptr<Backend> MakeBackend() {
    // A variable that is set and non-empty is taken as the socket path; otherwise the hidraw
    // backend is used with its default roots.
    const char* emulator = std::getenv("FENNIMO_HID_EMULATOR");
    if (emulator != nullptr && emulator[0] != '\0') return MakeVirtualBackend(emulator);
    return MakeHidrawBackend();
}

}  // namespace platform::hid
