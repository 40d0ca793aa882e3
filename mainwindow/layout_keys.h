#pragma once
// The main window's controls by name: the position sections of the layout
// file and the keys of their entries. The numbers are the layout file's;
// everything in the program names them through here.
namespace mainwindow::layout {

// "MAIN": the frame controls.
inline constexpr const char* kMain = "MAIN";
enum MainKey : int {
    kTitle = 1,
    kPreferences = 2,
    kMinimise = 3,
    kClose = 4,
    kProfileMenu = 5,
    kProfileEdit = 6,
    kTabButtons = 7,
    kTabPerformance = 8,
    kTabLighting = 9,
    kTabEmpty = 99,
    kOk = 10,
    kApply = 11,
    kCancel = 12,
    kReset = 13,
    kDeleteProfile = 14,
    kAddProfile = 15,
    kBackground = 20,
};

// "SYNC": the profile panel; slots count from 0.
inline constexpr const char* kSync = "SYNC";
constexpr int SlotPicture(int slot) { return 1 + slot; }
constexpr int SlotName(int slot) { return 11 + slot; }
constexpr int SlotFrame(int slot) { return 21 + slot; }
enum SyncKey : int {
    kImportProfile = 7,
    kExportProfile = 8,
};

// "ADVANCE": the macro and recoil list panel.
inline constexpr const char* kAdvance = "ADVANCE";
enum AdvanceKey : int {
    kNewEntry = 3,
    kEditEntry = 4,
    kDeleteEntry = 5,
    kImportEntry = 6,
    kExportEntry = 7,
    kListArea = 8,
    kMacroTab = 9,
    kRecoilTab = 10,
};

// "SLIDERS".
inline constexpr const char* kSliders = "SLIDERS";
enum SliderKey : int {
    kBrightnessSlider = 1,
    kLightSpeedSlider = 2,
    kLevelSlider = 3,
    kReportRateSlider = 4,
    kPointerSpeedSlider = 5,
    kWheelSpeedSlider = 6,
    kDoubleClickSlider = 7,
};

}  // namespace mainwindow::layout
