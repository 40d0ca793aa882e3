#include "platform/messaging/messaging.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/messaging/frame.h"
#include "platform/messaging/runtime.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Ids of windows found in other processes carry this bit; local ids never do.
constexpr HWND kProxyBit = 0x80000000u;
// Connections one window keeps open at a time; more wait in the listen
// backlog, so that a misbehaving client cannot use up the descriptors of the
// process. Posts are one connection each: the backlog is what a burst of
// posts to a busy window queues in.
constexpr std::size_t kMaxConnections = 64;
constexpr int kListenBacklog = SOMAXCONN;

struct OwnedFd {
    explicit OwnedFd(int f) : fd(f) {}
    ~OwnedFd() {
        if (fd >= 0) close(fd);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int fd;
};

// The published socket of a titled window.
struct WindowSocket {
    std::unique_ptr<OwnedFd> listener;
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    std::atomic<bool> open{true};
};

class WindowServer;

struct LocalWindow {
    std::string title;
    std::shared_ptr<WindowContext> context;
    std::shared_ptr<MessageHandler> handler;
    std::shared_ptr<WindowSocket> socket;
    // Made, used and dropped on the context's owner thread only.
    std::shared_ptr<WindowServer> server;
};

struct Registry {
    std::mutex mutex;
    std::map<HWND, LocalWindow> windows;
    HWND nextId = 1;
    std::map<std::string, HWND> proxyByTitle;
    std::map<HWND, std::string> proxyTitle;
    HWND nextProxy = 1;
};

Registry& TheRegistry() {
    // Never destroyed: windows may unregister from static destructors.
    static Registry* registry = new Registry;
    return *registry;
}

HWND AllocateId(Registry& r) {
    for (;;) {
        HWND id = r.nextId;
        r.nextId = (r.nextId + 1) & ~kProxyBit;
        if (r.nextId == 0) r.nextId = 1;
        if (id != 0 && r.windows.find(id) == r.windows.end()) return id;
    }
}

LRESULT Dispatch(HWND id, std::uint32_t msg, WPARAM wParam, LPARAM lParam, bool* found = nullptr) {
    std::shared_ptr<MessageHandler> handler;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        auto it = r.windows.find(id);
        if (it != r.windows.end()) handler = it->second.handler;
    }
    if (found) *found = handler != nullptr;
    if (!handler) return 0;
    return (*handler)(msg, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Sends between threads of this process.
//
// A thread waiting for a send must still run the sends addressed to its own
// windows, or two threads sending to each other would wait for ever. So a
// send is offered twice: as a queued call in the target thread's event loop,
// and in the target thread's inbox, which that thread drains while it waits
// in a send of its own. Whichever comes first runs it, exactly once.

struct ThreadInbox;

struct SendJob {
    HWND target = 0;
    std::uint32_t msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::atomic<bool> claimed{false};
    std::atomic<bool> done{false};
    bool found = false;
    LRESULT result = 0;
    std::shared_ptr<ThreadInbox> waiter;
};

struct ThreadInbox {
    ThreadInbox() : wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    void Wake() {
        const std::uint64_t one = 1;
        if (wake.fd >= 0) {
            [[maybe_unused]] auto n = write(wake.fd, &one, sizeof one);
        }
    }
    OwnedFd wake;
    std::mutex mutex;
    std::deque<std::shared_ptr<SendJob>> jobs;
};

std::mutex inboxesMutex;
std::map<std::thread::id, std::weak_ptr<ThreadInbox>>& Inboxes() {
    static auto* inboxes = new std::map<std::thread::id, std::weak_ptr<ThreadInbox>>;
    return *inboxes;
}

std::shared_ptr<ThreadInbox> MyInbox() {
    struct Holder {
        std::shared_ptr<ThreadInbox> inbox;
        std::thread::id key;
        ~Holder() {
            if (!inbox) return;
            std::lock_guard lock(inboxesMutex);
            auto it = Inboxes().find(key);
            if (it != Inboxes().end() && it->second.lock() == inbox) Inboxes().erase(it);
        }
    };
    thread_local Holder holder;
    if (!holder.inbox) {
        holder.inbox = std::make_shared<ThreadInbox>();
        holder.key = std::this_thread::get_id();
        std::lock_guard lock(inboxesMutex);
        Inboxes()[holder.key] = holder.inbox;
    }
    return holder.inbox;
}

void RunJob(const std::shared_ptr<SendJob>& job) {
    if (job->claimed.exchange(true)) return;
    job->result = Dispatch(job->target, job->msg, job->wParam, job->lParam, &job->found);
    job->done.store(true);
    job->waiter->Wake();
}

void DrainInbox(ThreadInbox& inbox) {
    std::uint64_t count;
    [[maybe_unused]] auto n = read(inbox.wake.fd, &count, sizeof count);
    for (;;) {
        std::shared_ptr<SendJob> job;
        {
            std::lock_guard lock(inbox.mutex);
            if (inbox.jobs.empty()) return;
            job = std::move(inbox.jobs.front());
            inbox.jobs.pop_front();
        }
        RunJob(job);
    }
}

int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return 0;
    return left.count() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left.count());
}

// Waits until `ready` says so or the deadline passes, running the sends that
// other threads address to this thread meanwhile. `fd` (optional) is polled
// for input too; `ready` is asked after every wake-up.
template <typename Ready>
bool WaitRunningInbox(Clock::time_point deadline, int fd, Ready ready) {
    auto inbox = MyInbox();
    for (;;) {
        DrainInbox(*inbox);
        if (ready()) return true;
        const int ms = RemainingMs(deadline);
        if (ms == 0) return false;
        pollfd fds[2] = {{inbox->wake.fd, POLLIN, 0}, {fd, POLLIN, 0}};
        const int n = poll(fds, fd >= 0 ? 2 : 1, ms);
        if (n < 0 && errno != EINTR) return false;
        if (fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) && ready()) return true;
    }
}

SendOutcome SendToLocal(HWND id, std::uint32_t msg, WPARAM wParam, LPARAM lParam,
                        std::chrono::milliseconds timeout) {
    auto job = std::make_shared<SendJob>();
    job->target = id;
    job->msg = msg;
    job->wParam = wParam;
    job->lParam = lParam;
    {
        Registry& r = TheRegistry();
        std::unique_lock lock(r.mutex);
        auto it = r.windows.find(id);
        if (it == r.windows.end()) return {SendStatus::NoWindow, 0};
        WindowContext& context = *it->second.context;
        if (context.OnOwnerThread()) {
            lock.unlock();
            bool found = false;
            LRESULT result = Dispatch(id, msg, wParam, lParam, &found);
            return {found ? SendStatus::Delivered : SendStatus::NoWindow, result};
        }
        job->waiter = MyInbox();
        context.Post([job] { RunJob(job); });
        // An owner thread not yet known waits in no send of its own: the
        // queued call alone reaches it.
        const std::thread::id owner = context.OwnerThread();
        std::lock_guard inboxLock(inboxesMutex);
        auto inboxIt = owner == std::thread::id() ? Inboxes().end() : Inboxes().find(owner);
        if (inboxIt != Inboxes().end()) {
            if (auto target = inboxIt->second.lock()) {
                std::lock_guard jobsLock(target->mutex);
                target->jobs.push_back(job);
                target->Wake();
            }
        }
    }
    const auto deadline = Clock::now() + timeout;
    if (!WaitRunningInbox(deadline, -1, [&] { return job->done.load(); })) {
        // Not yet started: it never will. Already running: its result is lost.
        job->claimed.store(true);
        return {SendStatus::TimedOut, 0};
    }
    return {job->found ? SendStatus::Delivered : SendStatus::NoWindow, job->result};
}

// ---------------------------------------------------------------------------
// Sockets.

bool MakeAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

// A connected, non-blocking socket to `path`, or -1 with errno set. A
// listener whose backlog is full makes it fail at once with EAGAIN.
int ConnectTo(const std::string& path) {
    sockaddr_un addr;
    if (!MakeAddress(path, addr)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int rc;
    do {
        rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

bool WriteFrame(int fd, const wire::Frame& frame) {
    const auto bytes = wire::EncodeFrame(frame);
    const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return n == static_cast<ssize_t>(bytes.size());
}

// Serialises publishing and withdrawing sockets among the processes of this
// user, so that a socket that refuses connections while the lock is held is
// certainly stale (every publisher listens before it lets go).
class RegistrationLock {
public:
    RegistrationLock() {
        const std::string folder = RuntimeFolder();
        if (folder.empty()) return;
        fd_ = open((folder + "registry.lock").c_str(),
                   O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return;
        // Held for microseconds; a stopped process must still not block us
        // for ever, so give up the lock after two seconds and go on.
        for (int i = 0; i < 400; ++i) {
            if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
            if (errno != EWOULDBLOCK && errno != EINTR) break;
            usleep(5000);
        }
        close(fd_);
        fd_ = -1;
    }
    ~RegistrationLock() {
        if (fd_ >= 0) close(fd_);
    }
    RegistrationLock(const RegistrationLock&) = delete;
    RegistrationLock& operator=(const RegistrationLock&) = delete;

private:
    int fd_ = -1;
};

// Whether something listens on `path`: a full backlog still means a live,
// if busy, window.
bool Listening(const std::string& path) {
    const int fd = ConnectTo(path);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    return errno == EAGAIN;
}

std::shared_ptr<WindowSocket> Publish(const std::string& title) {
    const std::string path = WindowSocketPath(title);
    sockaddr_un addr;
    if (!MakeAddress(path, addr)) return nullptr;
    auto sock = std::make_shared<WindowSocket>();
    sock->path = path;
    sock->listener = std::make_unique<OwnedFd>(
        socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const int fd = sock->listener->fd;
    if (fd < 0) return nullptr;

    RegistrationLock lock;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EADDRINUSE || Listening(path)) return nullptr;
        // Left by a process that died: remove it, but only when it is one of
        // our own sockets (never follow or delete anything else).
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid())
            return nullptr;
        if (unlink(path.c_str()) != 0) return nullptr;
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return nullptr;
    }
    chmod(path.c_str(), 0600);
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || listen(fd, kListenBacklog) != 0) {
        unlink(path.c_str());
        return nullptr;
    }
    sock->dev = st.st_dev;
    sock->ino = st.st_ino;
    return sock;
}

void Withdraw(WindowSocket& sock) {
    if (!sock.open.exchange(false)) return;
    {
        RegistrationLock lock;
        struct stat st {};
        // Another process may already have replaced a socket it took for
        // stale; remove only the file we bound.
        if (lstat(sock.path.c_str(), &st) == 0 && st.st_dev == sock.dev && st.st_ino == sock.ino)
            unlink(sock.path.c_str());
    }
    // Refuses connections from now on, and wakes the listener's watch so
    // that its server stands down until it is dropped on its own thread.
    shutdown(sock.listener->fd, SHUT_RDWR);
}

// Receives the frames of one published window, on the context's owner
// thread, which alone makes, uses and drops it.
//
// Every post travels on a connection of its own. To keep the posts of one
// sender in order, every wake-up reads all connections in the order they
// were accepted: a sender's later connection was made only after its earlier
// frame had been written, so that frame is read first.
class WindowServer {
public:
    WindowServer(HWND id, std::shared_ptr<WindowSocket> sock, std::shared_ptr<WindowContext> context)
        : id_(id), sock_(std::move(sock)), context_(std::move(context)) {
        // The watches die with the server, so their calls never outlive it.
        listenWatch_ = context_->WatchReadable(sock_->listener->fd, [this] { Accept(); });
    }
    WindowServer(const WindowServer&) = delete;
    WindowServer& operator=(const WindowServer&) = delete;

private:
    struct Connection {
        std::shared_ptr<OwnedFd> fd;
        std::unique_ptr<WindowContext::ReadWatch> watch;
        std::vector<std::uint8_t> pending;
        bool dropped = false;
    };

    void Accept() {
        if (!sock_->open.load()) {
            // Withdrawn: the server is on its way out; the shut-down listener
            // must not keep waking the loop meanwhile.
            listenWatch_->SetEnabled(false);
            return;
        }
        for (;;) {
            if (connections_.size() >= kMaxConnections) {
                ReadAll();  // finished posts make room
                if (connections_.size() >= kMaxConnections) {
                    listenWatch_->SetEnabled(false);  // until a connection ends
                    return;
                }
            }
            const int fd = accept4(sock_->listener->fd, nullptr, nullptr,
                                   SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) break;
            if (!PeerIsSameUser(fd)) {
                close(fd);
                continue;
            }
            auto c = std::make_unique<Connection>();
            c->fd = std::make_shared<OwnedFd>(fd);
            c->watch = context_->WatchReadable(fd, [this] { ReadAll(); });
            connections_.push_back(std::move(c));
        }
        ReadAll();
    }

    void ReadAll() {
        for (auto& c : connections_) Read(*c);
        // Dropping a connection drops its watch, perhaps the one calling now:
        // the contexts allow that. The descriptor closes once no reply waits
        // for it.
        std::erase_if(connections_, [](const auto& c) { return c->dropped; });
        if (connections_.size() < kMaxConnections && sock_->open.load() && !listenWatch_->Enabled())
            listenWatch_->SetEnabled(true);
    }

    void Read(Connection& c) {
        std::uint8_t buffer[16 * wire::kFrameSize];
        // A bounded share per wake-up, so that one busy sender cannot starve
        // the event loop; the watch fires again for the rest.
        for (int round = 0; round < 16; ++round) {
            const ssize_t n = recv(c.fd->fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) {
                c.dropped = true;
                return;
            }
            c.pending.insert(c.pending.end(), buffer, buffer + n);
            std::size_t used = 0;
            while (c.pending.size() - used >= wire::kFrameSize) {
                const auto frame = wire::DecodeFrame(c.pending.data() + used, wire::kFrameSize);
                used += wire::kFrameSize;
                if (!frame || frame->kind == wire::FrameKind::Reply) {
                    // Nothing after a bad frame can be trusted to be in step.
                    c.dropped = true;
                    return;
                }
                Queue(*frame, c.fd);
            }
            c.pending.erase(c.pending.begin(),
                            c.pending.begin() + static_cast<std::ptrdiff_t>(used));
        }
    }

    // Handlers run in a later turn of the loop, never inside the watch's
    // call, so that a handler may unregister its window (and drop this
    // server) freely. The queued call holds no pointer to the server.
    void Queue(const wire::Frame& frame, std::shared_ptr<OwnedFd> fd) {
        const HWND id = id_;
        context_->Post([id, frame, fd] {
            const LRESULT result = Dispatch(id, frame.msg, static_cast<WPARAM>(frame.wParam),
                                            static_cast<LPARAM>(frame.lParam));
            if (frame.kind == wire::FrameKind::Send) {
                wire::Frame reply;
                reply.kind = wire::FrameKind::Reply;
                reply.msg = frame.msg;
                reply.seq = frame.seq;
                reply.lParam = static_cast<std::int64_t>(result);
                WriteFrame(fd->fd, reply);
            }
        });
    }

    HWND id_;
    std::shared_ptr<WindowSocket> sock_;
    std::shared_ptr<WindowContext> context_;
    std::unique_ptr<WindowContext::ReadWatch> listenWatch_;
    std::vector<std::unique_ptr<Connection>> connections_;
};

// On the owner thread.
void AttachServer(HWND id) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.windows.find(id);
    if (it == r.windows.end() || !it->second.socket || it->second.server) return;
    it->second.server =
        std::make_shared<WindowServer>(id, it->second.socket, it->second.context);
}

std::atomic<std::uint32_t> nextSeq{1};

wire::Frame NewFrame(wire::FrameKind kind, std::uint32_t msg, WPARAM wParam, LPARAM lParam) {
    return {kind, msg, nextSeq++, static_cast<std::uint64_t>(wParam),
            static_cast<std::int64_t>(lParam)};
}

bool PostToRemote(const std::string& title, std::uint32_t msg, WPARAM wParam, LPARAM lParam) {
    const std::string path = WindowSocketPath(title);
    if (path.empty()) return false;
    const int fd = ConnectTo(path);
    if (fd < 0) return false;
    const bool ok = WriteFrame(fd, NewFrame(wire::FrameKind::Post, msg, wParam, lParam));
    close(fd);
    return ok;
}

SendOutcome SendToRemote(const std::string& title, std::uint32_t msg, WPARAM wParam,
                         LPARAM lParam, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    const std::string path = WindowSocketPath(title);
    if (path.empty()) return {SendStatus::NoWindow, 0};
    // A busy peer's full backlog is retried every few milliseconds until the
    // deadline (Unix sockets cannot be polled for room to connect).
    int fd;
    while ((fd = ConnectTo(path)) < 0) {
        if (errno != EAGAIN) return {SendStatus::NoWindow, 0};
        const auto retry = std::min(deadline, Clock::now() + std::chrono::milliseconds(5));
        WaitRunningInbox(retry, -1, [] { return false; });
        if (Clock::now() >= deadline) return {SendStatus::TimedOut, 0};
    }
    OwnedFd conn(fd);
    const wire::Frame frame = NewFrame(wire::FrameKind::Send, msg, wParam, lParam);
    if (!WriteFrame(conn.fd, frame)) return {SendStatus::Failed, 0};

    std::vector<std::uint8_t> got;
    bool closed = false;
    std::optional<wire::Frame> reply;
    const bool ready = WaitRunningInbox(deadline, conn.fd, [&] {
        std::uint8_t buffer[wire::kFrameSize];
        for (;;) {
            const ssize_t n = recv(conn.fd, buffer, wire::kFrameSize - got.size(), 0);
            if (n > 0) {
                got.insert(got.end(), buffer, buffer + n);
                if (got.size() == wire::kFrameSize) {
                    reply = wire::DecodeFrame(got.data(), got.size());
                    return true;
                }
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                closed = true;
                return true;
            }
            return false;
        }
    });
    if (!ready) return {SendStatus::TimedOut, 0};
    if (closed || !reply || reply->kind != wire::FrameKind::Reply || reply->seq != frame.seq)
        return {SendStatus::Failed, 0};
    return {SendStatus::Delivered, static_cast<LRESULT>(reply->lParam)};
}

std::string ProxyTitle(HWND window) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.proxyTitle.find(window);
    return it == r.proxyTitle.end() ? std::string() : it->second;
}

HWND LocalByTitle(const std::string& title) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    for (const auto& [id, window] : r.windows)
        if (window.title == title) return id;
    return 0;
}

}  // namespace

std::string WindowSocketPath(const std::string& title) { return RuntimeFilePath(title, ".sock"); }

HWND RegisterWindow(const std::string& title, std::shared_ptr<WindowContext> context,
                    MessageHandler handler) {
    if (context == nullptr || !handler) return 0;
    std::shared_ptr<WindowSocket> sock;
    if (!title.empty()) sock = Publish(title);

    Registry& r = TheRegistry();
    HWND id;
    {
        std::lock_guard lock(r.mutex);
        id = AllocateId(r);
        LocalWindow& window = r.windows[id];
        window.title = title;
        window.context = context;
        window.handler = std::make_shared<MessageHandler>(std::move(handler));
        window.socket = sock;
    }
    if (sock) {
        if (context->OnOwnerThread())
            AttachServer(id);
        else
            context->Post([id] { AttachServer(id); });
    }
    return id;
}

void UnregisterWindow(HWND window) {
    LocalWindow removed;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        auto it = r.windows.find(window);
        if (it == r.windows.end()) return;
        removed = std::move(it->second);
        r.windows.erase(it);
    }
    if (removed.socket) Withdraw(*removed.socket);
    // The server's watches belong to the owner thread: from any other thread
    // it is handed over to be dropped there, never touched here.
    if (removed.server && !removed.context->OnOwnerThread())
        removed.context->Post([server = std::move(removed.server)] {});
}

bool WindowPublished(HWND window) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.windows.find(window);
    return it != r.windows.end() && it->second.socket != nullptr;
}

HWND FindWindow(const std::string& title) {
    if (title.empty()) return 0;
    if (HWND local = LocalByTitle(title)) return local;
    const std::string path = WindowSocketPath(title);
    if (path.empty() || !Listening(path)) return 0;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.proxyByTitle.find(title);
    if (it != r.proxyByTitle.end()) return it->second;
    const HWND proxy = kProxyBit | r.nextProxy;
    r.nextProxy = (r.nextProxy + 1) & ~kProxyBit;
    if (r.nextProxy == 0) r.nextProxy = 1;
    r.proxyByTitle[title] = proxy;
    r.proxyTitle[proxy] = title;
    return proxy;
}

bool WindowExists(const std::string& title) { return FindWindow(title) != 0; }

bool PostMessage(HWND window, std::uint32_t msg, WPARAM wParam, LPARAM lParam) {
    if (window == 0) return false;
    if (window & kProxyBit) {
        const std::string title = ProxyTitle(window);
        return !title.empty() && PostToRemote(title, msg, wParam, lParam);
    }
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.windows.find(window);
    if (it == r.windows.end()) return false;
    it->second.context->Post(
        [window, msg, wParam, lParam] { Dispatch(window, msg, wParam, lParam); });
    return true;
}

bool PostMessage(const std::string& title, std::uint32_t msg, WPARAM wParam, LPARAM lParam) {
    if (title.empty()) return false;
    if (HWND local = LocalByTitle(title)) return PostMessage(local, msg, wParam, lParam);
    return PostToRemote(title, msg, wParam, lParam);
}

SendOutcome SendMessageEx(HWND window, std::uint32_t msg, WPARAM wParam, LPARAM lParam,
                          std::chrono::milliseconds timeout) {
    if (window == 0) return {};
    if (window & kProxyBit) {
        const std::string title = ProxyTitle(window);
        if (title.empty()) return {};
        return SendToRemote(title, msg, wParam, lParam, timeout);
    }
    return SendToLocal(window, msg, wParam, lParam, timeout);
}

SendOutcome SendMessageEx(const std::string& title, std::uint32_t msg, WPARAM wParam,
                          LPARAM lParam, std::chrono::milliseconds timeout) {
    if (title.empty()) return {};
    if (HWND local = LocalByTitle(title)) return SendToLocal(local, msg, wParam, lParam, timeout);
    return SendToRemote(title, msg, wParam, lParam, timeout);
}

LRESULT SendMessage(HWND window, std::uint32_t msg, WPARAM wParam, LPARAM lParam,
                    std::chrono::milliseconds timeout) {
    return SendMessageEx(window, msg, wParam, lParam, timeout).result;
}

LRESULT SendMessage(const std::string& title, std::uint32_t msg, WPARAM wParam, LPARAM lParam,
                    std::chrono::milliseconds timeout) {
    return SendMessageEx(title, msg, wParam, lParam, timeout).result;
}

}  // namespace platform
