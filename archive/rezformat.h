#pragma once

// The facts of the REZ layout, named once for the reader and the test
// writer. All numbers in the file are signed 32-bit little-endian (read with
// platform/endian.h); every offset is absolute from the start of the file.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quarn::rez {

// Header. "RezMgr" must stand as one run somewhere in the first 16 bytes;
// the other bytes of that area, and the 115 bytes after it, mean nothing to
// the reader. The root directory's position and size follow at 131 and 135.
inline constexpr std::size_t SignatureAreaSize = 16;
inline constexpr std::string_view Signature = "RezMgr";
inline constexpr std::int64_t RootPositionOffset = 131;
inline constexpr std::int64_t RootSizeOffset = 135;
inline constexpr std::size_t HeaderSize = 139;

// A directory is a run of entries, each starting with a 12-byte head: kind,
// position, size. An entry belongs to the directory when it starts inside
// the directory's extent, even when it runs past its end.
inline constexpr std::int32_t FileKind = 0;
inline constexpr std::int32_t DirectoryKind = 1;
inline constexpr std::size_t EntryHeadSize = 12;

// A file entry after its head: 8 bytes the game's tools fill and nobody
// reads (skipped), the 4-byte type tag stored back to front and padded with
// NULs, 4 more skipped bytes, the name and its NUL, and one skipped byte.
inline constexpr std::int64_t FileGapBeforeTag = 8;
inline constexpr std::size_t TypeTagBytes = 4;
inline constexpr std::int64_t FileGapBeforeName = 4;
inline constexpr std::int64_t FileGapAfterName = 1;

// A directory entry after its head: 4 skipped bytes, then the name and its
// NUL. The head's position and size are the sub-directory's extent.
inline constexpr std::int64_t DirectoryGapBeforeName = 4;

// Any other kind is an unrecognised entry: its head and nothing more.

// Names have at most 255 bytes before their NUL; the model keeps 40 of
// them and 4 bytes of a type tag.
inline constexpr std::size_t MaxNameBytes = 255;
inline constexpr std::size_t NameCapacity = 40;
inline constexpr std::size_t TypeTagCapacity = 4;

} // namespace quarn::rez
