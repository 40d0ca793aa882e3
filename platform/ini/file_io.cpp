#include "platform/ini/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/log/log.h"

namespace platform::ini::detail {
namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(); }
    int get() const { return fd_; }
    void Reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

bool ReadFd(int fd, std::string& out) {
    out.clear();
    // Read straight into the string: the stack pages of a buffer as big as
    // a settings file would stay resident for the life of the process.
    struct stat st {};
    const std::size_t expected = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    constexpr std::size_t kChunk = 4096;
    for (;;) {
        const std::size_t at = out.size();
        // One byte past the expected end, so its end is seen in the same
        // read; files that say no size (/proc) grow in chunks.
        out.resize(at + (expected >= at + kChunk ? expected - at + 1 : kChunk));
        const ssize_t n = ::read(fd, out.data() + at, out.size() - at);
        out.resize(at + static_cast<std::size_t>(n > 0 ? n : 0));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
    }
}

bool WriteAll(int fd, const std::string& data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Follows a symbolic link at `path` (to any depth) so that the link is kept
// and its target replaced.
std::string FollowLinks(const std::string& path) {
    std::string p = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        char target[PATH_MAX];
        ssize_t n = ::readlink(p.c_str(), target, sizeof target - 1);
        if (n <= 0) return p;
        std::string t(target, static_cast<std::size_t>(n));
        if (t[0] == '/') {
            p = t;
        } else {
            std::size_t slash = p.rfind('/');
            p = (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + t;
        }
    }
    return p;
}

std::string TempSuffix() {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    unsigned v = seed ^ (static_cast<unsigned>(::getpid()) * 2654435761u) ^ (counter++ * 40503u);
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s(6, 'x');
    for (char& c : s) {
        c = kChars[v % 36];
        v = v / 36 + 7919u * (v % 36 + 1);
    }
    return s;
}

// Temporary files are named ".<name>.<6 chars>". Holding the folder lock, no
// other writer is between creating one and renaming it, so any that exist
// were left by a writer that died: remove them.
void RemoveStaleTemps(int dirfd, const std::string& name) {
    int fd = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    const std::string prefix = "." + name + ".";
    while (dirent* e = ::readdir(dir)) {
        std::string_view n(e->d_name);
        if (n.size() == prefix.size() + 6 && n.substr(0, prefix.size()) == prefix)
            ::unlinkat(dirfd, e->d_name, 0);
    }
    ::closedir(dir);
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& out) {
    if (path.empty()) return false;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ReadFd(fd.get(), out);
}

WriteOutcome RewriteLocked(const std::string& path, const std::function<std::string(const std::string&)>& transform) {
    // Every failure returns at once with the failing call's errno, before
    // any clean-up could change it.
    const auto failed = [](int error) { return WriteOutcome{error != 0 ? error : EIO}; };
    if (path.empty() || path.back() == '/') return failed(EINVAL);
    const std::string target = FollowLinks(path);
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return failed(EINVAL);

    // The lock is taken on the folder, not on the file: the file is replaced
    // by rename, and a lock on the old inode would not exclude a writer that
    // opened the new one. The folder stays the same object throughout.
    Fd dirfd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirfd.get() < 0) return failed(errno);
    while (::flock(dirfd.get(), LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        // Some network and FUSE file systems have no flock. The rename below
        // still keeps the file whole there; only concurrent writers are not
        // serialised, which is the best such a folder allows.
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS) break;
        return failed(errno);
    }

    std::string old;
    bool exists = false;
    mode_t mode = 0666;  // narrowed by the umask when the file is new
    {
        Fd fd(::openat(dirfd.get(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (fd.get() >= 0) {
            struct stat st {};
            if (::fstat(fd.get(), &st) != 0) return failed(errno);
            if (!S_ISREG(st.st_mode)) return failed(EISDIR);  // a folder or device where the file should be
            // A read-only file stays unwritten, as it would with an in-place write.
            if (::faccessat(dirfd.get(), name.c_str(), W_OK, AT_EACCESS) != 0) return failed(errno);
            if (!ReadFd(fd.get(), old)) return failed(errno);
            exists = true;
            mode = st.st_mode & 07777;
        } else if (errno != ENOENT) {
            return failed(errno);
        }
    }

    const std::string content = transform(old);
    RemoveStaleTemps(dirfd.get(), name);
    if (exists && content == old) return {};

    std::string temp;
    Fd out;
    for (int attempt = 0; attempt < 100 && out.get() < 0; ++attempt) {
        temp = "." + name + "." + TempSuffix();
        out.Reset(::openat(dirfd.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (out.get() < 0 && errno != EEXIST) return failed(errno);
    }
    if (out.get() < 0) return failed(EEXIST);
    bool ok = (!exists || ::fchmod(out.get(), mode) == 0) && WriteAll(out.get(), content) &&
              ::fsync(out.get()) == 0;
    int error = ok ? 0 : errno;
    out.Reset();
    if (ok && ::renameat(dirfd.get(), temp.c_str(), dirfd.get(), name.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlinkat(dirfd.get(), temp.c_str(), 0);
        return failed(error);
    }
    return {};
}

}  // namespace platform::ini::detail

namespace platform::ini {

std::string WriteOutcome::Reason() const { return error == 0 ? std::string() : log::ErrorText(error); }

bool WriteOutcome::LogIfFailed(const std::string& file) const {
    if (error != 0) log::Warning("could not write " + file + ": " + Reason());
    return error == 0;
}

}  // namespace platform::ini
