#pragma once
// A private runtime folder per test, for the messaging and instance tests
// with or without Qt.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace fennimo::test {

// A test with its own XDG_RUNTIME_DIR.
class RuntimeFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fennimo-rt-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base_ = pattern;
        setenv("XDG_RUNTIME_DIR", base_.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::permissions(base_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(base_, ec);
    }
    const std::string& Base() const { return base_; }
    std::string Folder() const { return base_ + "/talvex-fennimo"; }

private:
    std::string base_;
};

}  // namespace fennimo::test
