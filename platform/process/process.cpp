#include "platform/process/process.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>

#include "platform/ini/file_io.h"

namespace platform {

namespace {

std::string ProcFile(const std::string& root, int pid, const char* name) {
    return root + "/" + std::to_string(pid) + "/" + name;
}

// The whole of a /proc file; nothing when it cannot be read. A process may
// end between the open and the read (the read then fails with ESRCH), which
// is no error of ours: it is simply gone.
std::optional<std::string> ReadWhole(const std::string& path) {
    std::string text;
    if (!ini::detail::ReadWholeFile(path, text)) return std::nullopt;
    return text;
}

std::string ReadLink(const std::string& path) {
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0) return {};
    target.resize(static_cast<std::size_t>(n));
    constexpr std::string_view kDeleted = " (deleted)";
    if (target.size() > kDeleted.size() && target.ends_with(kDeleted)) target.resize(target.size() - kDeleted.size());
    return target;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view raw) {
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < raw.size()) {
        const std::size_t end = raw.find('\0', start);
        if (end == std::string_view::npos) {
            args.emplace_back(raw.substr(start));
            break;
        }
        args.emplace_back(raw.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

std::optional<ProcessImage> ReadProcessImage(int pid, const std::string& procRoot) {
    if (pid <= 0) return std::nullopt;
    const std::optional<std::string> cmdline = ReadWhole(ProcFile(procRoot, pid, "cmdline"));
    if (!cmdline) return std::nullopt;
    ProcessImage image;
    image.exe = ReadLink(ProcFile(procRoot, pid, "exe"));
    image.args = SplitCommandLine(*cmdline);
    return image;
}

std::vector<RunningProcess> UserProcesses(unsigned uid, const std::string& procRoot) {
    std::vector<RunningProcess> found;
    // Listed with the system's calls: the service, which asks this whenever
    // a native window comes to the front, has no other use for
    // std::filesystem, whose code would stay mapped for this alone.
    DIR* dir = ::opendir(procRoot.c_str());
    if (dir == nullptr) return found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        int pid = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (error != std::errc() || end != name.data() + name.size() || pid <= 0) continue;
        struct stat st {};
        if (::stat((procRoot + "/" + std::string(name)).c_str(), &st) != 0 || st.st_uid != uid) continue;
        std::optional<ProcessImage> image = ReadProcessImage(pid, procRoot);
        if (!image || image->exe.empty()) continue;
        RunningProcess p;
        p.pid = pid;
        p.name = ReadWhole(ProcFile(procRoot, pid, "comm")).value_or(std::string());
        while (!p.name.empty() && p.name.back() == '\n') p.name.pop_back();
        p.image = std::move(*image);
        found.push_back(std::move(p));
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const RunningProcess& a, const RunningProcess& b) { return a.pid < b.pid; });
    return found;
}

std::vector<RunningProcess> OtherUserProcesses(const std::string& procRoot) {
    std::vector<RunningProcess> found = UserProcesses(::getuid(), procRoot);
    std::erase_if(found, [](const RunningProcess& p) { return p.pid == ::getpid(); });
    return found;
}

}  // namespace platform
