#pragma once
// The controls of the dialogs and the editors by name: the sections of the
// layout file each one is drawn from and the keys of its entries. The numbers
// are the layout file's; everything in the program names them through here.
#include <string>

namespace dialogs::layout {

// An entry's key as the layout file spells it.
inline std::string Key(int key) { return std::to_string(key); }

// "WARN_POS": the warning box ("WARN_SCREEN") and the confirmation box
// ("WARN_SCREEN2", with a cancel button). A warning's text is the entry of
// its kind in "WARN_TEXT".
namespace warn {
inline constexpr const char* kPositions = "WARN_POS";
inline constexpr const char* kScreen = "WARN_SCREEN";
inline constexpr const char* kConfirmationScreen = "WARN_SCREEN2";
inline constexpr const char* kTexts = "WARN_TEXT";
enum Entry : int {
    kClose = 1,
    kOk = 2,
    kCancel = 3,
    kTitle = 11,
    kMessage = 12,
};
}  // namespace warn

// "COLOR_POS": the colour dialog.
namespace colour {
inline constexpr const char* kPositions = "COLOR_POS";
inline constexpr const char* kScreen = "DPICOLOR_SCREEN";
enum Entry : int {
    kClose = 1,
    kCancel = 2,
    kOk = 3,
    kTitle = 11,
    kValue = 12,
    kPicker = 20,
    kPreview = 21,
};
}  // namespace colour

// "OPTION_POS": the preferences.
namespace preference {
inline constexpr const char* kPositions = "OPTION_POS";
inline constexpr const char* kScreen = "OPTION_SCREEN";
enum Entry : int {
    kClose = 1,
    kOk = 2,
    kLanguage = 3,
    kNoticeSwitch = 4,
    kTitle = 11,
    kLanguageLabel = 12,
    kNote = 13,
    kVersion = 14,
    kNoticeLabel = 15,
};
}  // namespace preference

// "PROGRAMS_POS": the programs bound to a profile.
namespace programs {
inline constexpr const char* kPositions = "PROGRAMS_POS";
inline constexpr const char* kScreen = "PROGRAMS_SCREEN";
enum Entry : int {
    kClose = 1,
    kCancel = 2,
    kOk = 3,
    kAddRunning = 4,
    kAddFile = 5,
    kRemove = 6,
    kList = 7,
    kTitle = 11,
    kNote = 12,
    kMovedFormat = 13,  // text only: the notice that a program moved here
    kMoved = 14,
};
}  // namespace programs

// "SEL_MACRO_POS": the selection of a macro or a recoil pattern.
namespace selection {
inline constexpr const char* kPositions = "SEL_MACRO_POS";
inline constexpr const char* kScreen = "SEL_MACRO_SCREEN";
enum Entry : int {
    kClose = 1,
    kCancel = 2,
    kOk = 3,
    kList = 6,
    kTitle = 11,
};
}  // namespace selection

// "MACRO_EDIT_POS": the macro editor. Delay modes and repeat types count
// from 0.
namespace macro_edit {
inline constexpr const char* kPositions = "MACRO_EDIT_POS";
inline constexpr const char* kScreen = "MACRO_EDIT_SCREEN";
constexpr int DelayMode(int mode) { return 10 + mode; }
constexpr int RepeatType(int type) { return 13 + type; }
enum Entry : int {
    kClose = 1,
    kCancel = 2,
    kSave = 3,
    kRecord = 5,
    kModify = 6,
    kDelete = 7,
    kMoveUp = 8,
    kMoveDown = 9,
    kRecordedDelays = DelayMode(0),
    kFixedDelay = DelayMode(1),
    kNoDelays = DelayMode(2),
    kPlayOnce = RepeatType(0),
    kRepeatCount = RepeatType(1),
    kRepeatWhileHeld = RepeatType(2),
    kRepeatUntilPressed = RepeatType(3),
    kNameEdit = 19,
    kFixedDelayEdit = 20,
    kCountEdit = 21,
    kEvents = 22,  // its text starts a delay row
    kTitle = 26,
    kStep1 = 27,
    kStep2 = 28,
    kEditHeading = 29,
    kStep3 = 30,
    kStep4 = 31,
    kNameLabel = 32,
    kDelayLabel = 33,
    kDelayUnit = 34,
    kPlaybackLabel = 35,
    kTimesUnit = 36,
    kNewTitle = 40,  // text only: the title over a new macro
    kDelayRowUnit = 42,  // text only: ends a delay row
};
}  // namespace macro_edit

// "PRESSUREGUN_EDIT_POS": the recoil editor, shaped as the macro editor is.
// The plus and minus buttons and the value edits are the first column's;
// the presets count from 0.
namespace recoil_edit {
inline constexpr const char* kPositions = "PRESSUREGUN_EDIT_POS";
inline constexpr const char* kScreen = "PRESSUREGUN_EDIT_SCREEN";
inline constexpr const char* kMaskScreen = macro_edit::kScreen;
constexpr int PresetPicture(int preset) { return 40 + preset; }
enum Entry : int {
    kClose = 1,
    kCancel = 2,
    kSave = 3,
    kShots = 4,
    kVerticalPlus = 5,
    kVerticalMinus = 6,
    kHorizontalMinus = 7,
    kHorizontalPlus = 8,
    kDelayPlus = 9,
    kDelayMinus = 10,
    kPattern = 11,
    kShot = 12,
    kNameEdit = 19,
    kDelay = 20,
    kVertical = 21,
    kHorizontal = 22,
    kTitle = 30,
    kHint = 31,
    kDelayLabel = 32,
    kPullDownLabel = 33,
    kSidewaysLabel = 34,
    kShotsLabel = 35,
};
}  // namespace recoil_edit

}  // namespace dialogs::layout
