#include "platform/hid/virtual_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::hid::wire {
namespace {

bool FillAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.data(), path.size());
    return true;
}

long long NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

bool PeerIsSameUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == ::geteuid();
}

int ConnectTo(const std::string& path) {
    sockaddr_un address{};
    if (!FillAddress(path, &address)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || !PeerIsSameUser(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int ListenAt(const std::string& path) {
    sockaddr_un address{};
    if (!FillAddress(path, &address)) return -1;
    // Replace a stale socket of an earlier run, never any other file.
    struct stat existing{};
    if (::lstat(path.c_str(), &existing) == 0 && !S_ISSOCK(existing.st_mode)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // The socket listens under a temporary name in the same folder and is
    // then renamed into place, so its name appears only once connections are
    // accepted: a client that waits for the name (inotify) can connect at
    // once, and an old socket there is replaced in one step. A path too long
    // for a temporary name binds in place instead.
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string temporary = folder + ".vm-" + std::to_string(::getpid()) + ".tmp";
    sockaddr_un temporaryAddress{};
    const bool renamed = FillAddress(temporary, &temporaryAddress);
    const std::string& bound = renamed ? temporary : path;
    ::unlink(bound.c_str());
    const sockaddr_un& bindAddress = renamed ? temporaryAddress : address;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&bindAddress), sizeof bindAddress) != 0) {
        ::close(fd);
        return -1;
    }
    const bool listening = ::listen(fd, 64) == 0;
    if (!listening || (renamed && ::rename(temporary.c_str(), path.c_str()) != 0)) {
        ::unlink(bound.c_str());
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendFrame(int fd, Type type, const std::vector<std::uint8_t>& body) {
    const auto frame = Encode(type, body);
    std::size_t sent = 0;
    while (sent < frame.size()) {
        const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd out{fd, POLLOUT, 0};
                if (::poll(&out, 1, 5000) <= 0) return false;
                continue;
            }
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<Frame> ReceiveFrame(int fd, FrameReader& reader, int timeoutMs, int wakeFd) {
    const long long deadline = timeoutMs < 0 ? 0 : NowMs() + timeoutMs;
    for (;;) {
        Frame frame;
        switch (reader.Next(&frame)) {
        case FrameReader::Result::Frame:
            return frame;
        case FrameReader::Result::Broken:
            return std::nullopt;
        case FrameReader::Result::NeedMore:
            break;
        }
        int wait = -1;
        if (timeoutMs >= 0) {
            const long long left = deadline - NowMs();
            if (left <= 0) return std::nullopt;
            wait = static_cast<int>(left);
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = ::poll(fds, wakeFd >= 0 ? 2 : 1, wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (ready == 0) return std::nullopt;
        if (wakeFd >= 0 && fds[1].revents != 0) return std::nullopt;
        std::uint8_t chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return std::nullopt;
        }
        if (n == 0) return std::nullopt;
        reader.Append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace platform::hid::wire
