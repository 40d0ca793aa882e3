/*
 * Gives each test its own directory, made by mkdtemp under TMPDIR (or /tmp when TMPDIR is unset or
 * empty) and deleted recursively when the TempDir goes out of scope. Two helpers read or overwrite
 * a whole file byte for byte.
 */
#pragma once
// A private temporary folder per test, removed with everything in it.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace store_test {

class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/fennimo-store-XXXXXX";
        char* made = ::mkdtemp(pattern.data());
        // When mkdtemp fails, path_ stays empty.
        path_ = made ? made : "";
    }
    ~TempDir() {
        std::error_code ec;
        // Owner rights are added first so that remove_all can still delete a folder a test made
        // read-only. Errors in both calls go to ec and are ignored.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened yields an empty string.
    s << in.rdbuf();
    return s.str();
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace store_test
