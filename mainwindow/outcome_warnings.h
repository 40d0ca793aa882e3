#pragma once
// The warning box the window shows for an outcome of its model: one table,
// so a refusal or a failed write reads the same wherever it happens.
#include "mainwindow/model_outcome.h"
#include "store/macro_files.h"

namespace mainwindow {

inline constexpr int kWarnNoLeftClick = 11;
inline constexpr int kWarnProfilesFull = 12;
inline constexpr int kWarnListFull = 13;
inline constexpr int kWarnDuplicateName = 16;
inline constexpr int kWarnTooManyBodies = 17;
inline constexpr int kWarnAssigned = 18;
inline constexpr int kWarnNotAProfile = 20;
// What Apply says, too, when the settings could not be written.
inline constexpr int kWarnNotSaved = 21;
inline constexpr int kWarnNotAMacro = 22;
inline constexpr int kWarnNotARecoilPattern = 23;

// The warning for `outcome` (0: none; done, or refused without a word).
// `kind` is the list an entry operation worked on.
inline int WarningFor(const ModelOutcome& outcome, ProfileKind kind = ProfileKind::Macro) {
    if (outcome.WriteFailed()) return kWarnNotSaved;
    switch (outcome.refusal) {
    case Refusal::ProfilesFull: return kWarnProfilesFull;
    case Refusal::NameTaken: return kWarnDuplicateName;
    case Refusal::NotAProfile: return kWarnNotAProfile;
    case Refusal::NoLeftClick: return kWarnNoLeftClick;
    case Refusal::TooManyBodies: return kWarnTooManyBodies;
    case Refusal::ListFull: return kWarnListFull;
    case Refusal::NotAnEntry: return kind == ProfileKind::Macro ? kWarnNotAMacro : kWarnNotARecoilPattern;
    case Refusal::EntryInUse: return kWarnAssigned;
    case Refusal::None:
    case Refusal::LastProfile:
    case Refusal::NameUnchanged:
    case Refusal::NoSuchButton:
    case Refusal::PresetEntry:
    case Refusal::NoSuchEntry: return 0;
    }
    return 0;
}

// Logs a failed write with its reason and runs `warn` with the outcome's
// warning when it has one; true when the operation was done.
template <class Warn>
bool Report(const ModelOutcome& outcome, Warn&& warn, ProfileKind kind = ProfileKind::Macro) {
    (void)outcome.LogIfFailed();
    if (const int warning = WarningFor(outcome, kind)) warn(warning);
    return static_cast<bool>(outcome);
}

}  // namespace mainwindow
