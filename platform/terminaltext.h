#pragma once

#include <string>
#include <string_view>

namespace quarn {

// Text for a terminal or a pipe with every control character escaped, so
// that no name from an archive (or a path given by whoever started us) can
// move the cursor, retitle the terminal or start a line of its own. A
// backslash is doubled too, unless told otherwise (for messages, which are
// not names).
std::string terminalText(std::string_view text, bool backslashToo = true);

} // namespace quarn
