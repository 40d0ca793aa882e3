#pragma once
// How an operation of the window's model ended: done, refused (and why, so
// the window can pick its warning), or stopped by a write that failed (the
// errno and the file, so the window can say so and the log can say why).
// When an operation is refused or its write fails, the records are as they
// were before it.
#include <string>
#include <utility>

#include "platform/ini/outcome.h"

namespace mainwindow {

enum class Refusal {
    None,
    ProfilesFull,      // six profiles are in use
    LastProfile,       // the only profile in use stays
    NameTaken,         // another profile in use carries the name
    NameUnchanged,     // the same name, or only blanks
    NotAProfile,       // the file holds no profile configuration
    NoLeftClick,       // no other button would keep the left click
    TooManyBodies,     // four other buttons already carry a macro or recoil pattern
    NoSuchButton,      // not one of the buttons 1..7
    ListFull,          // the list holds 100 entries
    NotAnEntry,        // the file holds no entry of the list's kind
    EntryInUse,        // a button of some profile plays the entry
    PresetEntry,       // the eight recoil presets stay
    NoSuchEntry,       // no entry at that position
};

struct [[nodiscard]] ModelOutcome {
    enum class Status { Done, Refused, WriteFailed };

    Status status = Status::Done;
    Refusal refusal = Refusal::None;
    int error = 0;      // the failed write's errno
    std::string file;   // the file that was not written

    static ModelOutcome Done() { return {}; }
    static ModelOutcome Refused(Refusal why) { return {Status::Refused, why, 0, {}}; }
    // Done when `written` is, otherwise WriteFailed with its errno.
    static ModelOutcome From(const platform::ini::WriteOutcome& written, std::string file) {
        if (written) return Done();
        return {Status::WriteFailed, Refusal::None, written.error, std::move(file)};
    }

    explicit operator bool() const { return status == Status::Done; }
    bool WriteFailed() const { return status == Status::WriteFailed; }
    // Says on standard error which file was not written and why; true when
    // no write failed.
    bool LogIfFailed() const {
        return !WriteFailed() || platform::ini::WriteOutcome{error}.LogIfFailed(file);
    }
};

}  // namespace mainwindow
