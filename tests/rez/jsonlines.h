/*
 * Splits captured output into records that a test can compare. readJsonLines gives each line to a
 * reader of its own, whose object() walks it once from left to right. The helpers share one
 * position, m_at: string(), number() and hex4() move it past what they read and return an empty
 * result on a fault, without reporting it. object() turns that empty result into a test failure
 * naming the byte reached. nulEnded splits in the same way at NULs, with no parsing.
 */
#pragma once

// Reads JSON Lines back as a JSON reader would, strictly: each line one
// object of strings and integers. A fault is a test failure, so what rez
// list --json writes is proven to parse, not only to look right.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quarn::test {

using JsonValue = std::variant<std::string, std::int64_t>;
// The members in the order written.
using JsonObject = std::vector<std::pair<std::string, JsonValue>>;

// Holds only a view, so the text must outlive the reader. m_at never moves back, so one reader
// reads one line once.
class JsonLineReader {
public:
    explicit JsonLineReader(std::string_view line) : m_text(line) {}

    std::optional<JsonObject> object()
    {
        JsonObject members;
        if (!take('{'))
            return fail("no '{'");
        space();
        if (take('}'))
            return done(std::move(members));
        // A comma promises another member: after the comma in {"a":1,} string() meets '}' and the
        // object is refused. A repeated key is kept each time, in order.
        do {
            space();
            auto key = string();
            space();
            if (!key || !take(':'))
                return fail("no key and ':'");
            space();
            std::optional<JsonValue> value;
            if (peek() == '"') {
                if (auto text = string())
                    value = std::move(*text);
            } else {
                value = number();
            }
            if (!value)
                return fail("no string or integer");
            members.emplace_back(std::move(*key), std::move(*value));
            space();
        } while (take(','));
        if (!take('}'))
            return fail("no '}'");
        return done(std::move(members));
    }

private:
    char peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
    bool take(char c)
    {
        // The length is checked too, because at the end peek() gives '\0', which must not pass for
        // a real NUL.
        if (peek() != c || m_at >= m_text.size())
            return false;
        ++m_at;
        return true;
    }
    void space()
    {
        while (peek() == ' ' || peek() == '\t')
            ++m_at;
    }
    // ADD_FAILURE marks the test as failed without ending it, so the caller gets an empty result
    // and goes on.
    std::optional<JsonObject> fail(const char *what)
    {
        ADD_FAILURE() << "not JSON at byte " << m_at << " (" << what << "): " << m_text;
        return std::nullopt;
    }
    std::optional<JsonObject> done(JsonObject members)
    {
        if (m_at != m_text.size())
            return fail("more after the object");
        return members;
    }

    // Stops at the first character that is no digit. 1.5 therefore gives 1, and object() then
    // refuses the line because '.' is neither ',' nor '}'.
    std::optional<std::int64_t> number()
    {
        const bool negative = take('-');
        if (peek() < '0' || peek() > '9')
            return std::nullopt;
        std::int64_t value = 0;
        while (peek() >= '0' && peek() <= '9')
            value = value * 10 + (m_text[m_at++] - '0');
        return negative ? -value : value;
    }

    std::optional<unsigned> hex4()
    {
        if (m_at + 4 > m_text.size())
            return std::nullopt;
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_at++];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        return value;
    }

    static void appendUtf8(std::string &to, unsigned code)
    {
        if (code < 0x80) {
            to += static_cast<char>(code);
        } else if (code < 0x800) {
            // Code 0xE9 becomes two bytes: 0xC0 | 3 is 0xC3, and 0x80 | 0x29 is 0xA9.
            to += static_cast<char>(0xC0 | (code >> 6));
            to += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            to += static_cast<char>(0xE0 | (code >> 12));
            to += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            to += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            to += static_cast<char>(0xF0 | (code >> 18));
            to += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            to += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            to += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    std::optional<std::string> string()
    {
        if (!take('"'))
            return std::nullopt;
        std::string text;
        for (;;) {
            if (m_at >= m_text.size())
                return std::nullopt;
            // Unsigned, since with a signed char the bytes of UTF-8 text would be negative and
            // fall under the 0x20 test below.
            const auto c = static_cast<unsigned char>(m_text[m_at++]);
            if (c == '"')
                return text;
            if (c < 0x20) // JSON allows no raw control character in a string
                return std::nullopt;
            if (c != '\\') {
                text += static_cast<char>(c);
                continue;
            }
            if (m_at >= m_text.size())
                return std::nullopt;
            const char escape = m_text[m_at++];
            switch (escape) {
            case '"': case '\\': case '/': text += escape; break;
            case 'b': text += '\b'; break;
            case 'f': text += '\f'; break;
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case 't': text += '\t'; break;
            case 'u': {
                auto code = hex4();
                if (!code || (*code >= 0xDC00 && *code < 0xE000))
                    return std::nullopt;
                if (*code >= 0xD800 && *code < 0xDC00) {
                    if (!take('\\') || !take('u'))
                        return std::nullopt;
                    const auto low = hex4();
                    if (!low || *low < 0xDC00 || *low >= 0xE000)
                        return std::nullopt;
                    *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                }
                appendUtf8(text, *code);
                break;
            }
            default: return std::nullopt;
            }
        }
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

// Each line of `output` (which must end with a newline) read as an object.
inline std::vector<JsonObject> readJsonLines(const std::string &output)
{
    std::vector<JsonObject> objects;
    if (!output.empty() && output.back() != '\n')
        ADD_FAILURE() << "JSON Lines that do not end with a newline: " << output;
    for (std::size_t from = 0; from < output.size();) {
        // Without a last newline find() gives npos, cut here to the size, so the unfinished line
        // is still read and from then passes the end. An empty line is handed on too, and fails
        // for want of '{'.
        const std::size_t end = std::min(output.find('\n', from), output.size());
        if (auto object = JsonLineReader(std::string_view(output).substr(from, end - from)).object())
            objects.push_back(std::move(*object));
        from = end + 1;
    }
    return objects;
}

// The records of -0 output: each ended by a NUL.
inline std::vector<std::string> nulEnded(const std::string &output)
{
    std::vector<std::string> records;
    if (!output.empty() && output.back() != '\0')
        ADD_FAILURE() << "records that do not end with a NUL";
    // The last NUL ends a record and starts none: "a\0b\0" gives two records, while two NULs in a
    // row give an empty one.
    for (std::size_t from = 0; from < output.size();) {
        const std::size_t end = std::min(output.find('\0', from), output.size());
        records.push_back(output.substr(from, end - from));
        from = end + 1;
    }
    return records;
}

} // namespace quarn::test
