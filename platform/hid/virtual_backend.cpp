#include "platform/hid/virtual_backend.h"

#include <poll.h>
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

std::optional<std::vector<wire::NodeRecord>> ListNodes(const std::string& socketPath) {
    Socket socket(wire::ConnectTo(socketPath));
    if (!socket.valid() || !wire::SendFrame(socket.fd(), wire::Type::Enumerate)) return std::nullopt;
    wire::FrameReader reader;
    auto frame = wire::ReceiveFrame(socket.fd(), reader, kTransferTimeoutMs);
    if (!frame || frame->type != wire::Type::NodeList) return std::nullopt;
    return wire::DecodeNodeList(frame->body);
}

// Interface paths are "<socket>#<node>#<collection>".
std::string InterfacePath(const std::string& socketPath, std::size_t node, std::size_t collection) {
    return socketPath + "#" + std::to_string(node) + "#" + std::to_string(collection);
}

bool SplitInterfacePath(const std::string& socketPath, const std::string& path, std::size_t* node,
                        std::size_t* collection) {
    const std::string prefix = socketPath + "#";
    if (path.rfind(prefix, 0) != 0) return false;
    const std::string rest = path.substr(prefix.size());
    const auto hash = rest.find('#');
    if (hash == std::string::npos || hash == 0 || hash + 1 == rest.size() || rest.size() > 8) return false;
    const std::string first = rest.substr(0, hash);
    const std::string second = rest.substr(hash + 1);
    auto digits = [](const std::string& text) { return std::all_of(text.begin(), text.end(), ::isdigit); };
    if (!digits(first) || !digits(second)) return false;
    *node = static_cast<std::size_t>(std::stoul(first));
    *collection = static_cast<std::size_t>(std::stoul(second));
    return *node <= 0xFF && *collection <= 0xFF;
}

// `reader` keeps whatever arrived after the answer (an input report may
// follow it at once).
int OpenConnection(const std::string& socketPath, std::size_t node, std::size_t collection, wire::OpenMode mode,
                   wire::FrameReader& reader) {
    const int fd = wire::ConnectTo(socketPath);
    if (fd < 0) return -1;
    wire::OpenRequest request{static_cast<std::uint8_t>(node), static_cast<std::uint8_t>(collection), mode};
    std::optional<wire::Frame> reply;
    if (wire::SendFrame(fd, wire::Type::Open, wire::EncodeOpen(request))) {
        reply = wire::ReceiveFrame(fd, reader, kTransferTimeoutMs);
    }
    if (!reply || reply->type != wire::Type::Status || wire::DecodeFlag(reply->body) != true) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class VirtualDevice final : public Device {
public:
    VirtualDevice(int control, int input, wire::FrameReader inputReader, ReportDescriptor descriptor,
                  std::size_t collection)
        : control_(control),
          input_(input),
          inputReader_(std::move(inputReader)),
          descriptor_(std::move(descriptor)),
          collection_(collection) {}

    bool SetFeature(const std::uint8_t* buffer, std::size_t length) override {
        if (!FeatureReportFits(descriptor_, collection_, buffer, length)) return false;
        auto reply = Transfer(wire::Type::SetFeature, {buffer, buffer + length});
        return reply && reply->type == wire::Type::Status && wire::DecodeFlag(reply->body) == true;
    }

    bool GetFeature(std::uint8_t* buffer, std::size_t length) override {
        if (!FeatureReportFits(descriptor_, collection_, buffer, length)) return false;
        wire::GetRequest request{buffer[0], static_cast<std::uint16_t>(length)};
        auto reply = Transfer(wire::Type::GetFeature, wire::EncodeGet(request));
        if (!reply || reply->type != wire::Type::GetReply || reply->body.empty() || reply->body[0] != 1) return false;
        const std::size_t count = std::min(length, reply->body.size() - 1);
        if (count == 0) return false;
        std::copy_n(reply->body.begin() + 1, count, buffer);
        return true;
    }

    ReadResult ReadInput(std::uint8_t* buffer, std::size_t length, std::size_t* received) override {
        *received = 0;
        for (;;) {
            if (cancel_.IsSet()) return ReadResult::Cancelled;
            auto frame = wire::ReceiveFrame(input_.fd(), inputReader_, -1, cancel_.fd());
            if (cancel_.IsSet()) return ReadResult::Cancelled;
            if (!frame) return ReadResult::Failed;  // the device went away
            if (frame->type != wire::Type::Input || !wire::IsReport(frame->body)) continue;
            auto report = InputReportForCollection(descriptor_, collection_, frame->body.data(), frame->body.size());
            if (!report) continue;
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
        if (broken_) return std::nullopt;
        std::optional<wire::Frame> reply;
        if (wire::SendFrame(control_.fd(), type, body)) {
            reply = wire::ReceiveFrame(control_.fd(), controlReader_, kTransferTimeoutMs);
        }
        if (!reply) broken_ = true;
        return reply;
    }

    Socket control_;
    Socket input_;
    wire::FrameReader controlReader_;
    wire::FrameReader inputReader_;
    ReportDescriptor descriptor_;
    std::size_t collection_;
    EventFd cancel_;
    bool broken_ = false;
};

class VirtualWatch final : public DeviceWatch {
public:
    VirtualWatch(int fd, std::function<void(DeviceChange)> notice) : socket_(fd), notice_(std::move(notice)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~VirtualWatch() override {
        stop_.Set();
        thread_.join();
    }

private:
    void Run() {
        wire::FrameReader reader;
        while (!stop_.IsSet()) {
            auto frame = wire::ReceiveFrame(socket_.fd(), reader, -1, stop_.fd());
            if (!frame) return;  // stopped, or the tool ended
            if (frame->type != wire::Type::Notice) continue;
            const auto arrived = wire::DecodeFlag(frame->body);
            if (!arrived) continue;
            notice_(*arrived ? DeviceChange::Arrival : DeviceChange::Removal);
        }
    }

    Socket socket_;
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
        for (std::size_t n = 0; n < nodes->size(); ++n) {
            const auto& node = (*nodes)[n];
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
        auto nodes = ListNodes(socketPath_);
        if (!nodes || node >= nodes->size()) return nullptr;
        const auto& raw = (*nodes)[node].descriptor;
        auto descriptor = ParseReportDescriptor(raw.data(), raw.size());
        if (!descriptor || collection >= descriptor->collections.size()) return nullptr;
        wire::FrameReader controlReader;
        const int control = OpenConnection(socketPath_, node, collection, wire::OpenMode::Control, controlReader);
        if (control < 0) return nullptr;
        wire::FrameReader inputReader;
        const int input = OpenConnection(socketPath_, node, collection, wire::OpenMode::Input, inputReader);
        if (input < 0) {
            ::close(control);
            return nullptr;
        }
        return std::make_unique<VirtualDevice>(control, input, std::move(inputReader), std::move(*descriptor),
                                               collection);
    }

    std::unique_ptr<DeviceWatch> Watch(std::function<void(DeviceChange)> notice) override {
        const int fd = wire::ConnectTo(socketPath_);
        if (fd < 0) return nullptr;
        if (!wire::SendFrame(fd, wire::Type::Watch)) {
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<VirtualWatch>(fd, std::move(notice));
    }

private:
    std::string socketPath_;
};

}  // namespace

std::unique_ptr<Backend> MakeVirtualBackend(std::string socketPath) {
    return std::make_unique<VirtualBackend>(std::move(socketPath));
}

std::unique_ptr<Backend> MakeBackend() {
    const char* emulator = std::getenv("FENNIMO_HID_EMULATOR");
    if (emulator != nullptr && emulator[0] != '\0') return MakeVirtualBackend(emulator);
    return MakeHidrawBackend();
}

}  // namespace platform::hid
