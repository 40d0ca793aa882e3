#include "platform/instance/instance.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/messaging/runtime.h"

namespace platform {

SingleInstance::SingleInstance(const std::string& name) {
    const std::string path = RuntimeFilePath(name, ".lock");
    if (path.empty()) return;
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;
    int rc;
    do {
        rc = flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        first_ = errno != EWOULDBLOCK;
        close(fd_);
        fd_ = -1;
    }
}

SingleInstance::~SingleInstance() {
    // The lock file stays: removing it could let two later starts lock two
    // different files of the same name (one opened before the removal, one
    // created after it).
    if (fd_ >= 0) close(fd_);
}

}  // namespace platform
