#include "inspect/textdecode.h"

#include "platform/codepage.h"

namespace quarn {

namespace {

// The length of the UTF-8 sequence at `at`, or 0 when it is not one; a
// sequence that `bytes` end within counts as whole.
std::size_t sequenceLength(std::string_view bytes, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t length = 0;
    unsigned char secondMin = 0x80, secondMax = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            secondMin = 0xA0; // not overlong
        if (lead == 0xED)
            secondMax = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            secondMin = 0x90;
        if (lead == 0xF4)
            secondMax = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length && at + i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[at + i]);
        const unsigned char low = i == 1 ? secondMin : 0x80;
        const unsigned char high = i == 1 ? secondMax : 0xBF;
        if (b < low || b > high)
            return 0;
    }
    return length;
}

void appendSymbol(std::string &out, unsigned char control)
{
    // U+2400 + the control's number; DEL's symbol is U+2421.
    const char32_t symbol = control == 0x7F ? 0x2421 : 0x2400 + control;
    out += static_cast<char>(0xE0 | (symbol >> 12));
    out += static_cast<char>(0x80 | ((symbol >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (symbol & 0x3F));
}

} // namespace

bool isMeantAsUtf8(std::string_view bytes)
{
    bool multiByte = false;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, at);
        if (length == 0)
            return false;
        multiByte = multiByte || length > 1;
        at += length;
    }
    return multiByte;
}

std::string_view endingBytes(LineEnding ending)
{
    switch (ending) {
    case LineEnding::Lf: return "\n";
    case LineEnding::CrLf: return "\r\n";
    case LineEnding::Cr: return "\r";
    case LineEnding::None: break;
    }
    return {};
}

ShownText decodeForShowing(std::string_view bytes, std::size_t maxLines)
{
    ShownText text;
    text.isUtf8 = isMeantAsUtf8(bytes);
    std::size_t at = 0;
    if (text.isUtf8 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        at = 3; // the byte order mark says how to read, it is not text
    text.utf8.reserve(bytes.size() + bytes.size() / 8);
    std::size_t runStart = at; // bytes that pass unchanged (printable ASCII, or UTF-8)
    const auto flush = [&](std::size_t end) {
        const std::string_view run = bytes.substr(runStart, end - runStart);
        if (text.isUtf8)
            text.utf8.append(run);
        else
            appendUtf8(text.utf8, run);
    };
    bool full = false; // maxLines lines have ended
    while (at < bytes.size() && !full) {
        const auto b = static_cast<unsigned char>(bytes[at]);
        const bool control = b < 0x20 || b == 0x7F;
        if (!control || b == '\t') {
            ++at;
            continue;
        }
        flush(at);
        if (b == '\n' || b == '\r') {
            LineEnding ending = LineEnding::Lf;
            if (b == '\r')
                ending = at + 1 < bytes.size() && bytes[at + 1] == '\n' ? LineEnding::CrLf : LineEnding::Cr;
            at += endingBytes(ending).size();
            text.endings.push_back(ending);
            // The last line shown keeps its ending, but no line follows it.
            full = text.endings.size() >= maxLines;
            if (!full)
                text.utf8 += '\n';
        } else {
            appendSymbol(text.utf8, b);
            ++at;
        }
        runStart = at;
    }
    if (!full) {
        flush(at);
        text.endings.push_back(LineEnding::None);
    }
    text.cut = at < bytes.size();
    text.bytesShown = at;
    return text;
}

} // namespace quarn
