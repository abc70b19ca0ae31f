/*
 * Turns a directory tree into text, one line per directory and entry. dumpTree walks the tree and
 * composes lines in an Output, which buffers them and writes them to the stream; treeDump runs the
 * same walk into a memory stream and returns the result as a string.
 */
#include "tools/treedump.h"

#include "archive/directorytree.h"

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace quarn {

namespace {

// Collects lines and hands them to the stream a megabyte at a time.
class Output {
public:
    explicit Output(std::FILE *out)
        : m_out(out)
    {
    }
    // Writes the last, partly filled buffer, so an Output must be gone before its stream is
    // closed.
    ~Output() { flush(); }

    void text(std::string_view bytes)
    {
        static constexpr char Hex[] = "0123456789abcdef";
        for (const char c : bytes) {
            // Where char is signed, a byte such as 0xE9 would be negative and index outside Hex;
            // as unsigned it gives E and 9.
            const auto b = static_cast<unsigned char>(c);
            if (b >= 0x20 && b <= 0x7E && b != '\\') {
                m_buffer += c;
            } else {
                m_buffer += "\\x";
                m_buffer += Hex[b >> 4];
                m_buffer += Hex[b & 0xF];
            }
        }
    }
    void number(long long value)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        m_buffer.append(digits, end);
    }
    // For separators, which text() would escape: a tab would come out as \x09.
    void raw(std::string_view s) { m_buffer += s; }
    void endLine()
    {
        m_buffer += '\n';
        if (m_buffer.size() >= (1u << 20))
            flush();
    }
    void flush()
    {
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out);
        m_buffer.clear();
    }

private:
    std::FILE *m_out;
    std::string m_buffer;
};

} // namespace

void dumpTree(const DirectoryTree &tree, std::FILE *out)
{
    Output line(out);
    // An explicit stack, so deep nesting uses heap memory and not the call stack.
    std::vector<const DirectoryNode *> pending{&tree.root()};
    while (!pending.empty()) {
        const DirectoryNode *node = pending.back();
        pending.pop_back();
        line.raw("D\t");
        line.number(node->level());
        line.raw("\t");
        line.text(node->text());
        line.endLine();
        for (const EntryRecord &record : node->entries()) {
            line.raw("E\t");
            line.number(record.kind);
            line.raw("\t");
            line.number(record.position);
            line.raw("\t");
            line.number(record.size);
            line.raw("\t");
            line.text(record.typeTag.view());
            line.raw("\t");
            line.text(record.name.view());
            line.endLine();
        }
        // Pushed last to first, so child 0 is popped next and its whole subtree is printed before
        // child 1.
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
}

std::string treeDump(const DirectoryTree &tree)
{
    char *data = nullptr;
    std::size_t size = 0;
    std::FILE *out = ::open_memstream(&data, &size);
    dumpTree(tree, out);
    // The stream sets data and size when it is flushed or closed, so they are read only after
    // this; the buffer is then the caller's to free.
    std::fclose(out);
    std::string text(data, size);
    std::free(data);
    return text;
}

} // namespace quarn
