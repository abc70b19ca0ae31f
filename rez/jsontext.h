#pragma once

// JSON strings for rez list --json: one object a line (JSON Lines) that
// any JSON reader takes, whatever bytes the names hold.

#include <string>
#include <string_view>

namespace rez {

// `text` as a JSON string, quotes and all, added to the end of `to`.
// Every control character (C0, DEL and the C1 controls U+0080..U+009F) is
// written as \u00XX and the quote and backslash are escaped, so that a line
// holds one record and no byte that could move a terminal's cursor; a byte
// that is not UTF-8 becomes U+FFFD, as JSON must be UTF-8.
void appendJsonString(std::string &to, std::string_view text);

} // namespace rez
