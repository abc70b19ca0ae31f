#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quarn {

// The views an entry can be looked at in.
enum class InspectView { Picture, Sound, Text, Hex };

// How much of an entry's first bytes chooseView() looks at.
inline constexpr std::size_t InspectHeadBytes = 64 * 1024;

// The view an entry's bytes call for, whatever its type tag says: a DTX
// texture (headerIsDtx) or a picture in a standard format as Picture, a
// RIFF WAVE sound as Sound, text as Text, anything else (nothing at all
// among it) as Hex. `head` is the entry's first bytes (up to
// InspectHeadBytes), `size` the bytes the entry really has.
InspectView chooseView(std::string_view head, std::int64_t size);

// Whether `head` begins a DTX texture header whose pixels all fit in `size`
// bytes: a width and a height other than 0.
bool headerIsDtx(std::string_view head, std::int64_t size);
// Whether `head` begins a picture in a format of its own: PNG, BMP, JPEG,
// GIF, PCX or TGA (which has no signature, so its header's fields are
// checked instead).
bool isStandardPicture(std::string_view head);
// Whether `head` reads as text: no NUL byte, and at most one byte in 20
// that is neither printable in Windows-1252 nor a tab, line or page break.
// A multi-byte UTF-8 sequence counts as printable. Empty is not text.
bool looksLikeText(std::string_view head);

} // namespace quarn
