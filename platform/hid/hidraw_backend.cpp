/*
 * Implements the HID backend on Linux hidraw nodes. Each node under the sysfs hidraw class is read
 * through its uevent (vendor and product) and its report descriptor, and each top-level collection
 * becomes one InterfaceInfo whose path joins the device node and the collection index. Open parses
 * that path back, reads the descriptor again and opens the node. The resulting HidrawDevice keeps
 * only its own collection's input reports and checks feature buffers against that collection,
 * while an EventFd ends a blocked poll. Watch runs a udev monitor thread that turns hidraw add and
 * remove events into notices. Open failures go to the log once for each node state, under a mutex.
 */
#include "platform/hid/hidraw_backend.h"

#include <dirent.h>
#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/hid/event_fd.h"
#include "platform/ini/file_io.h"
#include "platform/log/log.h"

namespace platform::hid {
namespace {

// ReadNode skips a node whose descriptor is longer than this.
constexpr std::size_t kMaxDescriptorSize = 4096;
// HidrawDevice reads into a buffer of this size, so a kernel report is never cut short before it
// is filtered.
constexpr std::size_t kMaxReportBytes = 16384;  // the kernel's largest HID buffer

// The content of a sysfs file when it holds at most `limit` bytes. Read with
// the system's calls, as every file of the service is: C++ streams would
// bring the library's locale machinery into the resident process.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit) {
    std::string content;
    // Gives nullopt both when the file cannot be read and when it is longer than limit.
    if (!ini::detail::ReadWholeFile(path, content) || content.size() > limit) return std::nullopt;
    return content;
}

// "hidraw12" → 12; -1 for anything else.
int NodeNumber(const std::string& name) {
    // Needs the "hidraw" prefix plus one to six characters, which the loop requires to be digits.
    // The value is then at most 999999 and fits an int. "hidraw" and "hidraw7a" give -1.
    if (name.rfind("hidraw", 0) != 0 || name.size() == 6 || name.size() > 12) return -1;
    int number = 0;
    for (std::size_t i = 6; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

struct Node {
    std::string name;  // hidrawN
    HidIds ids;
    ReportDescriptor descriptor;
};

// The uevent must carry a parsable HID_ID and the descriptor must parse; otherwise the node is
// skipped as a whole.
std::optional<Node> ReadNode(const std::string& sysClass, const std::string& name) {
    const std::string device = sysClass + "/" + name + "/device/";
    auto uevent = ReadSmallFile(device + "uevent", 65536);
    if (!uevent) return std::nullopt;
    auto ids = ParseHidUevent(*uevent);
    if (!ids) return std::nullopt;
    auto raw = ReadSmallFile(device + "report_descriptor", kMaxDescriptorSize);
    if (!raw) return std::nullopt;
    auto descriptor = ParseReportDescriptor(reinterpret_cast<const std::uint8_t*>(raw->data()), raw->size());
    if (!descriptor) return std::nullopt;
    return Node{name, *ids, std::move(*descriptor)};
}

// Interface paths are "<dev>/hidrawN#<collection>".
std::string InterfacePath(const std::string& devRoot, const std::string& node, std::size_t collection) {
    // Example: dev root "/dev", node "hidraw3", collection 1 give "/dev/hidraw3#1".
    return devRoot + "/" + node + "#" + std::to_string(collection);
}

// Inverse of InterfacePath. It splits at the last '#' and the last '/', which must come before it,
// so "/dev/hidraw3#1" gives node "hidraw3" and collection 1.
bool SplitInterfacePath(const std::string& path, std::string* node, std::size_t* collection) {
    const auto hash = path.rfind('#');
    const auto slash = path.rfind('/');
    if (hash == std::string::npos || slash == std::string::npos || slash > hash) return false;
    *node = path.substr(slash + 1, hash - slash - 1);
    const std::string index = path.substr(hash + 1);
    // At most three digits, so stoi cannot overflow.
    if (index.empty() || index.size() > 3 || !std::all_of(index.begin(), index.end(), ::isdigit)) return false;
    *collection = static_cast<std::size_t>(std::stoi(index));
    return NodeNumber(*node) >= 0;
}

class HidrawDevice final : public Device {
public:
    // Takes ownership of fd and closes it in the destructor. The read buffer is allocated once, at
    // the largest size.
    HidrawDevice(int fd, ReportDescriptor descriptor, std::size_t collection)
        : fd_(fd), descriptor_(std::move(descriptor)), collection_(collection), buffer_(kMaxReportBytes) {}
    ~HidrawDevice() override { ::close(fd_); }

    bool SetFeature(const std::uint8_t* buffer, std::size_t length) override {
        if (!AcceptsFeature(buffer, length)) return false;
        const int result = ::ioctl(fd_, HIDIOCSFEATURE(length), buffer);
        // Succeeds only when the ioctl reports the whole buffer sent.
        return result >= 0 && static_cast<std::size_t>(result) == length;
    }

    bool GetFeature(std::uint8_t* buffer, std::size_t length) override {
        if (!AcceptsFeature(buffer, length)) return false;
        // The ioctl returns the byte count received, and zero or less counts as failure.
        return ::ioctl(fd_, HIDIOCGFEATURE(length), buffer) > 0;
    }

    ReadResult ReadInput(std::uint8_t* buffer, std::size_t length, std::size_t* received) override {
        *received = 0;
        for (;;) {
            // The flag is checked before each wait so that reads after Cancel return at once, even
            // without an event fd.
            if (cancel_.IsSet()) return ReadResult::Cancelled;
            pollfd fds[2] = {{fd_, POLLIN, 0}, {cancel_.fd(), POLLIN, 0}};
            // Waits with no timeout on the device and the cancel fd together.
            const int ready = ::poll(fds, 2, -1);
            if (ready < 0) {
                if (errno == EINTR) continue;
                return ReadResult::Failed;
            }
            // Cancel is checked first, so it wins when the device is ready at the same time.
            if (fds[1].revents != 0) return ReadResult::Cancelled;
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return ReadResult::Failed;
            // Any other wake-up just waits again.
            if (!(fds[0].revents & POLLIN)) continue;
            const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return ReadResult::Failed;  // ENODEV/EIO: unplugged
            }
            // A read of zero bytes is treated like an unplugged device.
            if (got == 0) return ReadResult::Failed;
            auto report = InputReportForCollection(descriptor_, collection_, buffer_.data(),
                                                   static_cast<std::size_t>(got));
            // Reports of other collections on the same node are dropped and the wait resumes.
            if (!report) continue;  // another collection's report
            // Example: a padded 65-byte report read with length 64 copies 64 bytes.
            const std::size_t count = std::min(length, report->size());
            std::copy_n(report->begin(), count, buffer);
            *received = count;
            return ReadResult::Report;
        }
    }

    void Cancel() override { cancel_.Set(); }

private:
    bool AcceptsFeature(const std::uint8_t* buffer, std::size_t length) const {
        // Every feature transfer is checked against this collection by FeatureReportFits, and when
        // it fails the ioctl is never issued.
        return FeatureReportFits(descriptor_, collection_, buffer, length);
    }

    int fd_;
    ReportDescriptor descriptor_;
    std::size_t collection_;
    std::vector<std::uint8_t> buffer_;
    EventFd cancel_;
};

class UdevWatch final : public DeviceWatch {
public:
    UdevWatch(udev* context, udev_monitor* monitor, std::function<void(DeviceChange)> notice)
        : context_(context), monitor_(monitor), notice_(std::move(notice)) {
        // stop_ is declared before thread_, so it already exists when Run starts.
        thread_ = std::thread([this] { Run(); });
    }
    ~UdevWatch() override {
        stop_.Set();
        // The thread is joined before the monitor and context it uses are released.
        thread_.join();
        udev_monitor_unref(monitor_);
        udev_unref(context_);
    }

private:
    void Run() {
        const int fd = udev_monitor_get_fd(monitor_);
        for (;;) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // A stop request ends the thread even when a device event is also ready.
            if (fds[1].revents != 0) return;
            // An error on the monitor socket ends the thread, so no more notices come.
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
            udev_device* device = udev_monitor_receive_device(monitor_);
            if (device == nullptr) continue;
            const char* action = udev_device_get_action(device);
            // Only "add" and "remove" become notices, and every other action is ignored.
            if (action != nullptr && std::strcmp(action, "add") == 0) {
                notice_(DeviceChange::Arrival);
            } else if (action != nullptr && std::strcmp(action, "remove") == 0) {
                notice_(DeviceChange::Removal);
            }
            udev_device_unref(device);
        }
    }

    udev* context_;
    udev_monitor* monitor_;
    std::function<void(DeviceChange)> notice_;
    EventFd stop_;
    std::thread thread_;
};

class HidrawBackend final : public Backend {
public:
    explicit HidrawBackend(HidrawRoots roots) : roots_(std::move(roots)) {}

    std::vector<InterfaceInfo> Enumerate() override {
        std::vector<std::pair<int, std::string>> names;
        if (DIR* dir = ::opendir(SysClass().c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                const int number = NodeNumber(name);
                if (number >= 0) names.emplace_back(number, name);
            }
            ::closedir(dir);
        }
        // The pairs sort by node number first, so hidraw2 comes before hidraw10, which gives the
        // stable order that Enumerate promises.
        std::sort(names.begin(), names.end());
        std::vector<InterfaceInfo> interfaces;
        for (const auto& [number, name] : names) {
            auto node = ReadNode(SysClass(), name);
            if (!node) continue;
            // Each collection i of the node becomes one interface whose path ends in "#i".
            for (std::size_t i = 0; i < node->descriptor.collections.size(); ++i) {
                const auto& collection = node->descriptor.collections[i];
                InterfaceInfo info;
                info.path = InterfacePath(roots_.dev, name, i);
                info.vendorId = node->ids.vendorId;
                info.productId = node->ids.productId;
                info.inputReportLength = collection.inputLength;
                info.featureReportLength = collection.featureLength;
                interfaces.push_back(std::move(info));
            }
        }
        return interfaces;
    }

    // The descriptor is read again instead of trusting info, so a node replugged with fewer
    // collections than the path names yields nullptr.
    std::unique_ptr<Device> Open(const InterfaceInfo& info) override {
        std::string name;
        std::size_t collection = 0;
        if (!SplitInterfacePath(info.path, &name, &collection)) return nullptr;
        auto node = ReadNode(SysClass(), name);
        if (!node || collection >= node->descriptor.collections.size()) return nullptr;
        const std::string devnode = roots_.dev + "/" + name;
        // The descriptor is non-blocking, so a read finding nothing returns EAGAIN, and
        // ReadInput's poll does all the waiting.
        const int fd = ::open(devnode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            ReportOpenFailure(devnode, errno);
            return nullptr;
        }
        {
            std::lock_guard lock(reportedMutex_);
            // A successful open forgets the node's failure, so a later failure is logged again.
            reported_.erase(devnode);
        }
        return std::make_unique<HidrawDevice>(fd, std::move(node->descriptor), collection);
    }

    std::unique_ptr<DeviceWatch> Watch(std::function<void(DeviceChange)> notice) override {
        // On any setup failure what was made is released and nullptr returned. On success
        // UdevWatch takes over the context and the monitor.
        udev* context = udev_new();
        if (context == nullptr) return nullptr;
        // The "udev" source gives events after udev has processed them, not the kernel's own
        // events.
        udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
        if (monitor == nullptr || udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
            udev_monitor_enable_receiving(monitor) < 0) {
            if (monitor != nullptr) udev_monitor_unref(monitor);
            udev_unref(context);
            return nullptr;
        }
        return std::make_unique<UdevWatch>(context, monitor, std::move(notice));
    }

private:
    std::string SysClass() const { return roots_.sys + "/class/hidraw"; }

    // Without access to the mouse's node the service would look exactly as
    // if no mouse were attached, so the reason goes to standard error (the
    // journal, or the terminal). Only the link asks to open interfaces, and
    // only those of the mouse, so every failure here is the mouse's. Each
    // node is reported once, not at every search; again only when the node
    // changed (replugged, its owner or mode changed) or the error did.
    void ReportOpenFailure(const std::string& devnode, int error) {
        // When stat fails, only the error is recorded and the identity fields stay 0.
        OpenFailure failure{error};
        struct stat st{};
        if (::stat(devnode.c_str(), &st) == 0) {
            failure.device = st.st_dev;
            failure.inode = st.st_ino;
            failure.rdev = st.st_rdev;
            failure.changedSec = st.st_ctim.tv_sec;
            failure.changedNsec = st.st_ctim.tv_nsec;
        }
        {
            std::lock_guard lock(reportedMutex_);
            // Logs when the node is new here or when anything in its record differs. Example: a
            // second EACCES on an unchanged node stays silent, while a chmod changes the change
            // time and logs again.
            auto [at, inserted] = reported_.try_emplace(devnode, failure);
            if (!inserted && at->second == failure) return;
            at->second = failure;
        }
        log::Warning("cannot open " + devnode + " for reading and writing: " + log::ErrorText(error) +
                     "; install data/linux/70-talvex-fennimo.rules (see README) and plug the mouse in again");
    }

    struct OpenFailure {
        int error = 0;
        dev_t device = 0;
        ino_t inode = 0;
        dev_t rdev = 0;
        time_t changedSec = 0;
        long changedNsec = 0;
        // Equality covers every field, so the error, the node identity and the change time all
        // take part.
        bool operator==(const OpenFailure&) const = default;
    };

    HidrawRoots roots_;
    std::mutex reportedMutex_;
    std::map<std::string, OpenFailure> reported_;  // device node → its last reported failure
};

}  // namespace

// Takes the first HID_ID line. "HID_ID=0003:0000046D:0000C52B" gives bus 3, vendor 0x046D, product
// 0xC52B. A malformed first HID_ID line returns nullopt without trying later lines, and so does a
// uevent with no HID_ID line.
std::optional<HidIds> ParseHidUevent(const std::string& uevent) {
    for (std::size_t at = 0; at < uevent.size();) {
        // The last line may lack a newline: find then gives npos, and min turns it into the
        // string's end.
        const std::size_t lineEnd = std::min(uevent.find('\n', at), uevent.size());
        const std::string_view line = std::string_view(uevent).substr(at, lineEnd - at);
        at = lineEnd + 1;
        if (!line.starts_with("HID_ID=")) continue;
        const std::string_view value = line.substr(7);
        // bus:vendor:product, each hexadecimal (4 or 8 digits).
        unsigned long parts[3] = {0, 0, 0};
        std::size_t start = 0;
        for (int i = 0; i < 3; ++i) {
            const std::size_t end = i < 2 ? value.find(':', start) : value.size();
            // The first two parts must end at a colon, and each part must hold one to eight
            // characters.
            if (end == std::string::npos || end == start || end - start > 8) return std::nullopt;
            const std::string_view digits = value.substr(start, end - start);
            // Every character must be a hex digit, since from_chars would otherwise stop early and
            // accept a prefix.
            if (!std::all_of(digits.begin(), digits.end(), ::isxdigit)) return std::nullopt;
            if (std::from_chars(digits.data(), digits.data() + digits.size(), parts[i], 16).ec != std::errc())
                return std::nullopt;
            // Eight digits are allowed, but values above 0xFFFF are refused, so the 16-bit casts
            // below lose nothing.
            if (parts[i] > 0xFFFF) return std::nullopt;
            start = end + 1;
        }
        return HidIds{static_cast<std::uint16_t>(parts[0]), static_cast<std::uint16_t>(parts[1]),
                      static_cast<std::uint16_t>(parts[2])};
    }
    return std::nullopt;
}

// With numbered reports, byte 0 must be one of the collection's input ids and the data is kept as
// read. Without them a 0 id byte is put in front. Both are then zero-padded to inputLength.
// Example: unnumbered, 4 bytes read, inputLength 5 gives 5 bytes without padding; numbered, 3
// bytes read, inputLength 8 gives 5 zeros appended.
std::optional<std::vector<std::uint8_t>> InputReportForCollection(const ReportDescriptor& descriptor,
                                                                  std::size_t collection,
                                                                  const std::uint8_t* data, std::size_t size) {
    if (collection >= descriptor.collections.size() || size == 0) return std::nullopt;
    const auto& reports = descriptor.collections[collection];
    // A collection without input reports accepts nothing.
    if (reports.inputLength == 0) return std::nullopt;
    std::vector<std::uint8_t> report;
    if (descriptor.numbered) {
        if (std::find(reports.inputIds.begin(), reports.inputIds.end(), data[0]) == reports.inputIds.end()) {
            return std::nullopt;
        }
        report.assign(data, data + size);
    } else {
        report.reserve(size + 1);
        report.push_back(0);
        report.insert(report.end(), data, data + size);
    }
    // Longer reports are kept whole, and only the caller's length limits what ReadInput copies.
    if (report.size() < static_cast<std::size_t>(reports.inputLength)) report.resize(reports.inputLength, 0);
    return report;
}

std::unique_ptr<Backend> MakeHidrawBackend(HidrawRoots roots) {
    return std::make_unique<HidrawBackend>(std::move(roots));
}

}  // namespace platform::hid
