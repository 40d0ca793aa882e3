// Any layout file content read through the current-layout-file lookups
// (parse, cache, entries, function texts, font face) runs without fault.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "skin/language.h"

namespace {

// One scratch file per run, removed when the run ends.
struct ScratchFile {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("skin-layout-fuzz-" + std::to_string(std::random_device{}()) + ".ini"))
                           .string();
    ~ScratchFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

const std::string& FuzzFile() {
    static const ScratchFile file;
    return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(FuzzFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    skin::SetLayoutFile(FuzzFile());
    (void)skin::LayoutFontFace();
    (void)skin::LookupFunctionText(0xA0);
    (void)skin::LookupFunctionText(128);
    for (const char* section : {"MAIN", "FUNC_STRING", "WARN_TEXT", "GLOBAL"}) {
        for (const std::string& key : skin::LayoutKeys(section)) {
            const skin::LayoutItem item = skin::ReadLayoutItem(section, key);
            const skin::LayoutBox box = skin::ReadLayoutBox(section, key);
            if (!(item.rect == box.rect)) __builtin_trap();
        }
    }
    // A second read comes from the parsed copy and must give the same value.
    if (skin::LayoutValue("MAIN", "1") != skin::ReadLayoutValue(FuzzFile(), "MAIN", "1")) __builtin_trap();
    return 0;
}
