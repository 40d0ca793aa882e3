// fennimoctl's command line: any arguments (NUL-separated in the input)
// either parse or are refused with a reason; a value `set` accepts is one
// the store's validation keeps unchanged (accepted means in range, never
// clamped later), and a profile chosen by text is a slot in use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/fennimoctl/ctl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) args.emplace_back();
        else args.back().push_back(static_cast<char>(data[i]));
    }
    const ctl::ParseResult parsed = ctl::ParseArguments(args);
    if (!parsed.invocation) {
        if (parsed.error.empty()) std::abort();
        return 0;
    }
    const ctl::Invocation& inv = *parsed.invocation;
    SettingsRecord settings = DefaultSettingsRecord();
    settings.profileCount = 1 + static_cast<int>(size % kProfileSlots);
    if (inv.profile) {
        const ctl::ProfileChoice c = ctl::ChooseProfile(settings, *inv.profile, nullptr);
        if (c.slot < 0 ? c.error.empty() : c.slot >= settings.profileCount) std::abort();
    }
    if (inv.verb == ctl::Verb::Level && (inv.level < 1 || inv.level > kLevels)) std::abort();
    if (inv.verb == ctl::Verb::Set) {
        const ctl::SettingResult s = ctl::ParseSetting(inv.key, inv.value);
        if (!s.setting) std::abort();
        ProfileRecord profile = DefaultProfileRecord();
        ctl::ApplySetting(profile, *s.setting);
        ProfileRecord validated = profile;
        ValidateProfile(validated, false);
        if (!(validated == profile)) std::abort();
        // The output of a profile holding it never breaks.
        settings.profiles[0] = profile;
        if (ctl::FormatProfile(settings, 0, ctl::Names{}, true).empty()) std::abort();
    }
    return 0;
}
