#pragma once
// The programs' log on standard error. Warnings always go there, so a
// terminal or the journal shows why something failed even where the window
// stays silent; debug lines only when FENNIMO_DEBUG is set. There is no log
// file.
#include <string>
#include <string_view>

namespace platform::log {

// "<program>: <text>" on standard error, one line.
void Warning(std::string_view text);

// The text as it is (progress lines carry their own line ends), only with
// FENNIMO_DEBUG set.
void Debug(std::string_view text);
bool DebugEnabled();

// The system's text of an errno value ("Permission denied").
std::string ErrorText(int error);

}  // namespace platform::log
