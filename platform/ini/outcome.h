#pragma once
// How a settings-file write ended: done, or the errno of the step that
// failed (the folder missing, the file read-only, the disk full ...), so
// the caller can say why.
#include <string>

namespace platform::ini {

struct [[nodiscard]] WriteOutcome {
    int error = 0;  // 0: written

    explicit operator bool() const { return error == 0; }
    // The system's text of the error ("Permission denied"); empty when done.
    std::string Reason() const;
    // Says on standard error why `file` was not written, when it was not;
    // true when it was.
    bool LogIfFailed(const std::string& file) const;
};

}  // namespace platform::ini
