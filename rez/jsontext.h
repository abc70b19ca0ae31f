#pragma once

// Text in JSON, for the commands' --json lines.

#include <string>
#include <string_view>

namespace rez {

// `utf8` as a JSON string, quotes and all, added to the end of `to`. Every
// control character (C0, DEL and the C1 controls U+0080..U+009F) is
// written as \uXXXX (or \n, \t and the like), so a line stays one line and
// no name can steer a terminal; bytes that are no UTF-8 become U+FFFD.
void appendJsonString(std::string &to, std::string_view utf8);

} // namespace rez
