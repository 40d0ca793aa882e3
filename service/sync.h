#pragma once
// Keeps the mouse and the stored settings in step, in both directions.
//
// Load reads the main settings file into the settings record and takes the
// active slot's profile as the working profile; Apply writes the working
// profile into the mouse; ReadBack reads the mouse, folds its configuration
// into the working profile, stores it in the active slot's section and tells
// whoever listens (the configuration program reloads). Everything runs on
// the service window's thread, one call at a time.
#include <cstdint>
#include <functional>
#include <string>

#include "service/desktop_settings.h"
#include "service/feature_link.h"
#include "store/settings.h"

namespace service {

// Two button records hold the same pattern: equal function codes and event
// counts, and equal codes and values in every event entry where neither code
// is a delay (delays may differ).
bool SamePattern(const ButtonRecord& a, const ButtonRecord& b);

// The desktop values of a profile.
inline DesktopValues DesktopValuesOf(const ProfileRecord& p) {
    return {p.doubleClickSpeed, p.pointerSpeed, p.pointerPrecision, p.wheelSpeed, p.pageScrolling};
}

class SettingsSync {
public:
    // The guard within which a repeated read-back does nothing.
    static constexpr std::uint32_t kReadBackGuardMs = 1000;

    SettingsSync(FeatureLink& link, std::string mainSettingsPath, std::string recoilSettingsPath);

    // Read and validate the main settings file (writing it with the validated
    // defaults when it does not exist), then take the working profile from
    // the live slot.
    void Load();
    // Makes `slot` the live slot (-1: the user's active profile) and loads.
    // A focused program chooses it; the file's active slot stays as it is.
    void SwitchTo(int slot);
    // Writes the working profile into the mouse; true when every transfer
    // succeeded.
    bool Apply();
    // Reads the mouse back into the working profile and stores it. Within
    // one second of the last successful read-back it succeeds without
    // talking to the mouse. False when the mouse is absent or a transfer
    // failed; the files are then unchanged.
    bool ReadBack();

    // A level chosen on the mouse (counted from 1): the working profile and
    // the active slot's section take level - 1. Returns the stored level.
    int SetLevelFromMouse(int level);

    // Called after a read-back stored the mouse's configuration.
    void SetStoredNotice(std::function<void()> notice) { storedNotice_ = std::move(notice); }

    const SettingsRecord& settings() const { return settings_; }
    const ProfileRecord& working() const { return working_; }
    int ActiveSlot() const;
    // The slot the working profile comes from: the one a program chose while
    // it is in use, otherwise the active slot. Read-back results and level
    // changes are stored there.
    int LiveSlot() const;
    // True while a program's profile is live instead of the active one.
    bool ProgramProfileLive() const { return LiveSlot() != ActiveSlot(); }
    // The section number of the live slot.
    int LiveSection() const;
    bool TrayIconWanted() const { return settings_.trayIcon != 0; }
    const std::string& mainSettingsPath() const { return mainPath_; }

private:
    FeatureLink& link_;
    std::string mainPath_;
    std::string recoilPath_;
    SettingsRecord settings_ = DefaultSettingsRecord();
    ProfileRecord working_ = DefaultProfileRecord();
    int liveSlot_ = -1;  // chosen by a program; -1: the active slot
    std::uint32_t lastReadBack_ = 0;
    bool readBackOnce_ = false;
    std::function<void()> storedNotice_;
};

}  // namespace service
