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

// "SENSITIVITY": the performance page; levels and rates count from 0.
inline constexpr const char* kSensitivity = "SENSITIVITY";
constexpr int LevelButton(int level) { return 1 + level; }   // hidden; its rectangle labels the slider
constexpr int LevelColour(int level) { return 21 + level; }
constexpr int LevelValue(int level) { return 41 + level; }
constexpr int RateLabel(int rate) { return 50 + rate; }      // hidden button; its rectangle is the label
enum SensitivityKey : int {
    kLevelArea = 8,
    kRateArea = 54,
    kEnhanceOff = 61,
    kEnhanceOn = 62,
    kPageScrollOff = 63,
};
// The layout file spells this key with a trailing space.
inline constexpr const char* kPageScrollOnKey = "64 ";

// "MOUSE": the buttons page's rows (rows count from 0) and the lighting
// page's light type button and colour preview. A row's function and number
// buttons are named through an indirection: the entries "F1".."F7" and
// "F21".."F27" hold their keys.
inline constexpr const char* kMouse = "MOUSE";
constexpr int RowFunctionRef(int row) { return 1 + row; }  // "F<n>"
constexpr int RowNumberRef(int row) { return 21 + row; }   // "F<n>"
constexpr int RowLink(int row) { return 31 + row; }
enum MouseKey : int {
    kLightType = 14,
    kLightPreview = 15,
};

// "MOUSE_TEXT": the fixed texts of the buttons and lighting pages.
inline constexpr const char* kMouseText = "MOUSE_TEXT";
enum MouseTextKey : int {
    kButtonsHint = 1,
    kEffectText = 2,
    kBrightnessText = 3,
    kSpeedText = 4,
    kRgbText = 6,
    kCycleText = 7,
    kColourText = 8,
};

// "SENSITIVITY_TEXT": the fixed texts of the performance page.
inline constexpr const char* kSensitivityText = "SENSITIVITY_TEXT";
enum SensitivityTextKey : int {
    kLevelsHeading = 1,
    kPerformanceHint = 2,
    kRateText = 3,
    kPointerSpeedText = 5,
    kWheelSpeedText = 6,
    kDoubleClickText = 7,
    kEnhanceText = 8,
    kPageScrollText = 9,
};

// "MOUSE_PIC" and "MAIN_PIC": the pages' fixed pictures and the logo.
inline constexpr const char* kMousePictures = "MOUSE_PIC";
inline constexpr const char* kMousePicture = "Mouse";
inline constexpr const char* kLightPicture = "Light";
inline constexpr const char* kMainPictures = "MAIN_PIC";
inline constexpr const char* kLogo = "LOGO";

// "LIGHT_SELRECT": the lighting page's colour input; swatches and cycle
// boxes count from 0.
inline constexpr const char* kLightSelect = "LIGHT_SELRECT";
constexpr int Swatch(int index) { return 1 + index; }
constexpr int CycleBox(int index) { return 41 + index; }
enum LightSelectKey : int {
    kPicker = 30,
    kRedEdit = 31,
    kGreenEdit = 32,
    kBlueEdit = 33,
    kCycleToggle = 35,
    kCycleArea = 40,
};

}  // namespace mainwindow::layout
