#pragma once
// A shared object loaded at run time by path, and the addresses of its
// exports. A library that cannot be loaded says why (the loader's own text)
// instead of failing silently.
#include <string>

namespace platform {

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads the file at `path` (never searched for elsewhere). False, with
    // Error() saying why, when it cannot be loaded.
    bool Open(const std::string& path);
    bool IsOpen() const { return handle_ != nullptr; }
    // The address of export `name`; null (and Error() set) when missing.
    void* Symbol(const char* name);
    // Unloads the library; every address taken from it becomes invalid.
    void Close();
    const std::string& Error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace platform
