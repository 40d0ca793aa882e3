#pragma once
// Values as the settings files give them back.
#include <string>
#include <string_view>

namespace platform::ini {

// What reading back a written `value` gives: a write keeps it on one line
// (line breaks and zero bytes become blanks), and a read drops the blanks and
// quotes around it and cuts it to the longest value kept.
std::string ReadBack(std::string_view value);

}  // namespace platform::ini
