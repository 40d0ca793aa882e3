#pragma once
// Named mutexes that allow one instance of a program per user.
//
// A name is an exclusive, non-blocking flock on a lock file named after it
// in the per-user runtime folder. The kernel drops the lock when the holder
// dies, so a crash never blocks the next start, and the lock file is opened
// close-on-exec, so programs started by the holder never inherit it.
#include <string>

namespace platform {

class SingleInstance {
public:
    explicit SingleInstance(const std::string& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another live instance holds the name. When the runtime
    // folder is refused nothing can be told, and the instance counts as the
    // first so that the program still starts.
    bool IsFirst() const { return first_; }

private:
    int fd_ = -1;
    bool first_ = true;
};

}  // namespace platform
