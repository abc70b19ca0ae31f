#include "inspect/inspectview.h"

#include "platform/endian.h"
#include "preview/dtxformat.h"
#include "sound/wavheader.h"

#include <algorithm>
#include <cstring>

namespace quarn {

namespace {

const unsigned char *bytesOf(std::string_view head)
{
    return reinterpret_cast<const unsigned char *>(head.data());
}

bool startsWith(std::string_view head, std::string_view signature)
{
    return head.substr(0, signature.size()) == signature;
}

// TGA: an ID length, a colour map type of 0 or 1, an image type of
// colour-mapped, true-colour or grey (raw or run-length), then at 12 and
// 14 the width and height and at 16 the bits a pixel.
bool isTga(std::string_view head)
{
    if (head.size() < 18)
        return false;
    const unsigned char *b = bytesOf(head);
    const int mapType = b[1];
    const int imageType = b[2];
    const int depth = b[16];
    const bool knownType = imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 || imageType == 10
                           || imageType == 11;
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    const bool mapped = imageType == 1 || imageType == 9;
    return mapType <= 1 && knownType && knownDepth && readUInt16LE(b + 12) > 0 && readUInt16LE(b + 14) > 0
           && (mapType == 1) == mapped && (b[17] & 0xC0) == 0;
}

// PCX: the maker byte 0x0A, a version of 0 to 5, run-length encoding 1 and
// 1, 2, 4 or 8 bits a plane, then the window's corners, which must not
// cross.
bool isPcx(std::string_view head)
{
    if (head.size() < 128)
        return false;
    const unsigned char *b = bytesOf(head);
    const int version = b[1];
    const int bits = b[3];
    return b[0] == 0x0A && (version <= 5 && version != 1) && b[2] == 1
           && (bits == 1 || bits == 2 || bits == 4 || bits == 8) && readUInt16LE(b + 8) >= readUInt16LE(b + 4)
           && readUInt16LE(b + 10) >= readUInt16LE(b + 6);
}

// BMP: "BM", then at 14 the size of the information header, one of the
// sizes Windows and OS/2 wrote.
bool isBmp(std::string_view head)
{
    if (head.size() < 18 || !startsWith(head, "BM"))
        return false;
    const std::uint32_t info = readUInt32LE(bytesOf(head) + 14);
    return info == 12 || info == 16 || info == 40 || info == 52 || info == 56 || info == 64 || info == 108
           || info == 124;
}

// Printable in Windows-1252: all but the C0 controls, DEL and the five
// bytes the code page leaves undefined.
bool isPrintable(unsigned char b)
{
    if (b == '\t' || b == '\n' || b == '\r' || b == '\f')
        return true;
    if (b < 0x20 || b == 0x7F)
        return false;
    return b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D;
}

} // namespace

bool headerIsDtx(std::string_view head, std::int64_t size)
{
    if (head.size() < std::size_t(dtx::HeightOffset + 2))
        return false;
    const unsigned char *b = bytesOf(head);
    const int width = readUInt16LE(b + dtx::WidthOffset);
    const int height = readUInt16LE(b + dtx::HeightOffset);
    return width > 0 && height > 0 && dtx::PixelsOffset + std::int64_t(width) * height <= size;
}

bool isStandardPicture(std::string_view head)
{
    static constexpr char Png[] = "\x89PNG\r\n\x1A\n";
    return startsWith(head, std::string_view(Png, 8)) || startsWith(head, "\xFF\xD8\xFF") || startsWith(head, "GIF87a")
           || startsWith(head, "GIF89a") || isBmp(head) || isPcx(head) || isTga(head);
}

bool looksLikeText(std::string_view head)
{
    if (head.empty() || head.find('\0') != std::string_view::npos)
        return false;
    std::size_t unprintable = 0;
    for (const char c : head)
        unprintable += isPrintable(static_cast<unsigned char>(c)) ? 0 : 1;
    return unprintable * 20 <= head.size();
}

InspectView chooseView(std::string_view head, std::int64_t size)
{
    head = head.substr(0, std::size_t(std::clamp<std::int64_t>(size, 0, std::int64_t(head.size()))));
    if (hasWavSignature(bytesOf(head), head.size()))
        return InspectView::Sound;
    if (isStandardPicture(head))
        return InspectView::Picture;
    // Text before textures: a DTX header has no signature, and a long text
    // could pass for one, whereas a texture's header and palette hold NULs.
    if (looksLikeText(head))
        return InspectView::Text;
    if (headerIsDtx(head, size))
        return InspectView::Picture;
    return InspectView::Hex;
}

} // namespace quarn
