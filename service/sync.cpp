#include "service/sync.h"

#include <algorithm>

#include "platform/clock/clock.h"
#include "service/protocol.h"
#include "store/macro_files.h"

namespace service {

bool SamePattern(const ButtonRecord& a, const ButtonRecord& b) {
    if (a.function != b.function || a.eventCount != b.eventCount) return false;
    for (std::size_t i = 0; i < kMacroEventCount; ++i) {
        const MacroEvent& x = a.body.events[i];
        const MacroEvent& y = b.body.events[i];
        if (x.code == kMacroCodeDelay || y.code == kMacroCodeDelay) continue;
        if (x.code != y.code || x.value != y.value) return false;
    }
    return true;
}

SettingsSync::SettingsSync(FeatureLink& link, std::string mainSettingsPath, std::string recoilSettingsPath)
    : link_(link), mainPath_(std::move(mainSettingsPath)), recoilPath_(std::move(recoilSettingsPath)) {}

int SettingsSync::ActiveSlot() const {
    // Validation keeps the active slot inside the profile count; the clamp
    // only guards the array against a record that skipped validation.
    return std::clamp(settings_.activeProfile, 0, kProfileSlots - 1);
}

int SettingsSync::LiveSlot() const {
    // A profile deleted since the program chose it is no choice any more.
    if (liveSlot_ >= 0 && liveSlot_ < std::clamp(settings_.profileCount, 1, kProfileSlots)) return liveSlot_;
    return ActiveSlot();
}

int SettingsSync::LiveSection() const { return settings_.sectionNumbers[static_cast<std::size_t>(LiveSlot())]; }

void SettingsSync::Load() {
    LoadSettings(mainPath_, settings_);
    working_ = settings_.profiles[static_cast<std::size_t>(LiveSlot())];
}

void SettingsSync::SwitchTo(int slot) {
    liveSlot_ = slot;
    Load();
}

bool SettingsSync::Apply() { return protocol::SendConfiguration(link_, working_); }

bool SettingsSync::ReadBack() {
    const std::uint32_t now = platform::GetTickCount();
    // Only a read-back that really happened starts the guard: a tick count
    // that is still below one second (or wrapped to it) must not skip the
    // first one.
    if (readBackOnce_ && static_cast<std::uint32_t>(now - lastReadBack_) < kReadBackGuardMs) return true;

    protocol::SettingsReport settingsReport{};
    protocol::ButtonReport buttonReport{};
    if (!protocol::ReadConfiguration(link_, settingsReport, buttonReport)) return false;

    protocol::DecodeSettingsReport(settingsReport, working_);
    const auto decoded = protocol::DecodeButtonReport(buttonReport);
    // The settings record changes only with a Load: it holds the live
    // profile as stored then.
    const ProfileRecord& stored = settings_.profiles[static_cast<std::size_t>(LiveSlot())];
    for (int b = 1; b <= kButtons; ++b) {
        ButtonRecord d = decoded[b - 1];
        const ButtonRecord& s = stored.buttons[b - 1];
        d.button = static_cast<std::uint8_t>(b);
        d.profileNumber = -1;
        if (d.function == kFunctionMacro || d.function == kFunctionRecoil) {
            d.eventCount = static_cast<std::uint8_t>(MacroEventCount(d.body));
            const bool same = SamePattern(d, s);
            if (same) d.profileNumber = s.profileNumber;
            if (d.function == kFunctionRecoil && !same && d.body.events[0].code >= 2) {
                d.profileNumber = s.profileNumber;
                StoreReadBackPattern(recoilPath_, d.body);
            }
        }
        working_.buttons[b - 1] = d;
    }

    WriteProfile(working_, mainPath_, LiveSection(), false).LogIfFailed(mainPath_);
    if (storedNotice_) storedNotice_();
    lastReadBack_ = platform::GetTickCount();
    readBackOnce_ = true;
    return true;
}

int SettingsSync::SetLevelFromMouse(int level) {
    working_.currentLevel = level - 1;
    WriteCurrentLevel(mainPath_, LiveSection(), level - 1).LogIfFailed(mainPath_);
    return level - 1;
}

}  // namespace service
