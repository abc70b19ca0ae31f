// rezdump ARCHIVE: prints the whole model that the reader builds of an
// archive, one line per directory and per entry, in pre-order.
//
//   D<TAB>level<TAB>text
//   E<TAB>kind<TAB>position<TAB>size<TAB>typetag<TAB>name
//
// Bytes outside 0x20..0x7E, and the backslash, are written as \xHH.
// Exit status: 0 read completely; 2 not an archive; 1 any other failure,
// after printing whatever part of the tree was read.

#include "archive/directorytree.h"
#include "archive/rezreader.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

class Output {
public:
    ~Output() { flush(); }

    void text(std::string_view bytes)
    {
        static constexpr char Hex[] = "0123456789abcdef";
        for (const char c : bytes) {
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
    void raw(std::string_view s) { m_buffer += s; }
    void endLine()
    {
        m_buffer += '\n';
        if (m_buffer.size() >= (1u << 20))
            flush();
    }
    void flush()
    {
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout);
        m_buffer.clear();
    }

private:
    std::string m_buffer;
};

void dump(const quarn::DirectoryTree &tree)
{
    Output out;
    std::vector<const quarn::DirectoryNode *> pending;
    for (int i = tree.topLevelCount() - 1; i >= 0; --i)
        pending.push_back(tree.topLevel(i));
    while (!pending.empty()) {
        const quarn::DirectoryNode *node = pending.back();
        pending.pop_back();
        out.raw("D\t");
        out.number(node->level());
        out.raw("\t");
        out.text(node->text());
        out.endLine();
        for (const quarn::EntryRecord &record : node->entries()) {
            out.raw("E\t");
            out.number(record.Kind);
            out.raw("\t");
            out.number(record.Position);
            out.raw("\t");
            out.number(record.Size);
            out.raw("\t");
            out.text(record.TypeTag.view());
            out.raw("\t");
            out.text(record.Name.view());
            out.endLine();
        }
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
}

class StderrSink : public quarn::MessageSink {
public:
    void showError(const std::string &text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: rezdump ARCHIVE\n");
        return 64;
    }
    quarn::DirectoryTree tree;
    std::string archivePath;
    StderrSink sink;
    try {
        if (!quarn::OpenArchive(argv[1], tree, archivePath, sink))
            return 2;
    } catch (const std::exception &error) {
        dump(tree);
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    dump(tree);
    return 0;
}
