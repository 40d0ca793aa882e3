// Reading and writing a full main settings file: six profiles, every button
// carrying a 92-event body.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/ini/ini.h"
#include "store/settings.h"

namespace {

// Fills every profile, and every button in it, with a full macro so the settings file comes out
// near its largest size. Example event values: e = 0 gives 0x20 and 1, e = 1 gives 0xFF and 38, e
// = 4 gives 0x24 and 149.
SettingsRecord FullRecord() {
    SettingsRecord s = DefaultSettingsRecord();
    store::SetTextUtf8(s.backgroundPicture, "/home/user/Pictures/background.jpg");
    for (std::size_t i = 0; i < s.profiles.size(); ++i) {
        ProfileRecord& p = s.profiles[i];
        store::SetTextUtf8(p.name, "Profile " + std::to_string(i) + " with a long-ish name");
        store::SetTextUtf8(p.picture, "/home/user/Pictures/profile" + std::to_string(i) + ".png");
        for (std::size_t b = 0; b < p.buttons.size(); ++b) {
            ButtonRecord& r = p.buttons[b];
            r.function = kFunctionMacro;
            for (std::size_t e = 0; e < kMacroEventCount; ++e)
                r.body.events[e] = MacroEvent{static_cast<std::uint8_t>(e % 2 ? 0xFF : 0x20 + e % 50), 0,
                                              static_cast<std::uint16_t>(e * 37 % 12750 + 1)};
            // Marks all kMacroEventCount events as used, so reading and writing handle each one.
            r.eventCount = kMacroEventCount;
            r.profileNumber = static_cast<std::int32_t>(b);
        }
    }
    return s;
}

class SettingsFile {
public:
    SettingsFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fennimo-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, which is why the writable buffer of the
        // string is passed.
        folder_ = ::mkdtemp(pattern.data());
        path_ = folder_ + "/Fennimo";
        // The write result is kept so every benchmark can skip cleanly instead of measuring
        // nothing.
        written_ = static_cast<bool>(WriteSettings(FullRecord(), path_));
    }
    // False when the file could not be made: the benchmark measures nothing.
    bool written() const { return written_; }
    ~SettingsFile() {
        std::error_code ec;
        // The error_code overload means a failed removal never throws from the destructor.
        std::filesystem::remove_all(folder_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
    bool written_ = false;
};

void BM_ReadAndValidateSettings(benchmark::State& state) {
    SettingsFile file;
    if (!file.written()) {
        state.SkipWithError("the settings file could not be written");
        return;
    }
    // Reports the file size alongside the timing, so results for different record sizes can be
    // compared.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file.path()));
    for (auto _ : state) {
        // Each iteration reads into a freshly cleared record, so every read starts from the same
        // state.
        SettingsRecord s = ClearSettingsRecord();
        ReadSettings(file.path(), s);
        ValidateSettings(s);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_ReadAndValidateSettings)->Unit(benchmark::kMicrosecond);

void BM_WriteCurrentLevel(benchmark::State& state) {
    SettingsFile file;
    if (!file.written()) {
        state.SkipWithError("the settings file could not be written");
        return;
    }
    int level = 0;
    for (auto _ : state) {
        if (!WriteCurrentLevel(file.path(), 3, level)) {
            state.SkipWithError("the settings file could not be written");
            break;
        }
        level = (level + 1) % 7;  // a changed value, so every iteration rewrites the file
    }
}
BENCHMARK(BM_WriteCurrentLevel)->Unit(benchmark::kMicrosecond);

void BM_WriteSettings(benchmark::State& state) {
    SettingsFile file;
    if (!file.written()) {
        state.SkipWithError("the settings file could not be written");
        return;
    }
    SettingsRecord s = FullRecord();
    for (auto _ : state) {
        // Changes a value on every pass, the same way as in BM_WriteCurrentLevel, so each
        // iteration actually has something to write.
        s.profiles[0].currentLevel = (s.profiles[0].currentLevel + 1) % 7;
        if (!WriteSettings(s, file.path())) {
            state.SkipWithError("the settings file could not be written");
            break;
        }
    }
}
BENCHMARK(BM_WriteSettings)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
