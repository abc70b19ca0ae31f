#pragma once

#include <string>
#include <string_view>

namespace quarn {

// Archive texts are bytes in the Windows-1252 code page. This turns them into
// UTF-8 for people and for file names. The five bytes the code page leaves
// undefined map to the C1 control characters of the same number, as Windows
// itself does, so no byte is ever lost.
std::string cp1252ToUtf8(std::string_view bytes);

} // namespace quarn
