#pragma once
// A private temporary folder per test, removed afterwards, so that tests
// running in parallel never share files.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace skintest {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "skin-test-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool Ok() const { return !path_.empty(); }
    // The folder with a trailing '/'.
    std::string Path() const { return path_ + "/"; }
    std::string operator/(std::string_view relative) const { return Path() + std::string(relative); }

    // Writes `content` to `relative`, creating its folders.
    std::string Write(std::string_view relative, std::string_view content) const {
        const std::filesystem::path full = std::filesystem::path(path_) / relative;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        return full.string();
    }

private:
    std::string path_;
};

}  // namespace skintest
