#include "platform/dynlib/shared_library.h"

#include <dlfcn.h>

namespace platform {
namespace {

std::string LastError(const char* fallback) {
    const char* text = ::dlerror();
    return text ? text : fallback;
}

}  // namespace

SharedLibrary::~SharedLibrary() { Close(); }

bool SharedLibrary::Open(const std::string& path) {
    Close();
    // A path without a slash would be searched for in the system's folders;
    // the caller names the exact file.
    if (path.find('/') == std::string::npos) {
        error_ = path + ": not a path";
        return false;
    }
    ::dlerror();
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    error_ = handle_ ? std::string() : LastError("cannot load");
    return handle_ != nullptr;
}

void* SharedLibrary::Symbol(const char* name) {
    if (!handle_) return nullptr;
    ::dlerror();
    void* address = ::dlsym(handle_, name);
    if (!address) error_ = LastError(name);
    return address;
}

void SharedLibrary::Close() {
    if (handle_) ::dlclose(handle_);
    handle_ = nullptr;
}

}  // namespace platform
