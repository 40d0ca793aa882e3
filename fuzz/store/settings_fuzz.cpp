// Read plus validate of any main settings file gives a record whose every
// used field lies inside its valid range, and writing it reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/ini/ini.h"
#include "store/settings.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool In(int v, int lo, int hi) { return v >= lo && v <= hi; }

void CheckProfile(const ProfileRecord& p) {
    Check(In(p.group, 0, 20));
    Check(In(p.currentLevel, 0, 6));
    for (int v : p.levelValues) Check(In(v, 0, 7));
    Check(In(p.pollingRate, 0, 3));
    Check(In(p.lightingOn, 0, 1));
    Check(In(p.colorCycling, 0, 1));
    Check(In(p.lightingEffect, 0, 6));
    Check(In(p.brightness, 0, 5));
    Check(In(p.lightingSpeed, 1, 5));
    Check(In(p.brightnessColorId, 0, 6));
    Check(In(p.doubleClickSpeed, 1, 10));
    Check(In(p.wheelSpeed, 1, 10));
    Check(In(p.pointerSpeed, 1, 10));
    Check(In(p.pageScrolling, 0, 1));
    Check(In(p.pointerPrecision, 0, 1));
    Check(p.name[kNameChars - 1] == 0 && p.picture[kPathChars - 1] == 0);
    for (int b = 0; b < kButtons; ++b) {
        const ButtonRecord& r = p.buttons[static_cast<std::size_t>(b)];
        // Button 8's default code is 0x00, which validation keeps putting back.
        Check(IsValidFunctionCode(r.function) || r == DefaultButtonRecord(b + 1) ||
              (r.function == 0 && b == 7));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const platform::ini::File f =
        platform::ini::File::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    SettingsRecord s = ClearSettingsRecord();
    ReadSettings(f, s);
    ValidateSettings(s);
    Check(In(s.profileCount, 1, 6));
    Check(In(s.currentProfile, 0, s.profileCount - 1));
    Check(In(s.activeProfile, 0, s.profileCount - 1));
    Check(In(s.languageId, 0, 2));
    Check(In(s.trayIcon, 0, 1));
    for (int i = 0; i < s.profileCount; ++i) {
        const int n = s.sectionNumbers[static_cast<std::size_t>(i)];
        Check(In(n, 0, 5));
        for (int j = 0; j < i; ++j) Check(s.sectionNumbers[static_cast<std::size_t>(j)] != n);
        CheckProfile(s.profiles[static_cast<std::size_t>(i)]);
    }

    // What is written reads back as the same validated record (texts aside:
    // like every value they lose surrounding blanks and quotes on reading).
    platform::ini::Batch b;
    AddSettingsWrites(b, s);
    const platform::ini::File written = platform::ini::File::Parse(b.ApplyTo(std::string_view()));
    SettingsRecord back = ClearSettingsRecord();
    ReadSettings(written, back);
    ValidateSettings(back);
    for (int i = 0; i < s.profileCount; ++i) {
        ProfileRecord a = s.profiles[static_cast<std::size_t>(i)];
        ProfileRecord c = back.profiles[static_cast<std::size_t>(i)];
        for (ProfileRecord* p : {&a, &c}) {
            p->name = {};
            p->picture = {};
            p->programPaths = {};
            p->programNames = {};
        }
        Check(a == c);
    }
    return 0;
}
