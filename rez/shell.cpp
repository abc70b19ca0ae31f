#include "rez/shell.h"

#include "archive/directorytree.h"
#include "archive/rezreader.h"
#include "export/bulkplan.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>

namespace rez {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void onInterrupt(int)
{
    g_interrupted = 1;
}

} // namespace

std::string escaped(std::string_view text, bool backslashToo)
{
    // As GNU tar and ls -b write names: C's escapes for the common control
    // characters and the backslash, three octal digits for any other control
    // byte, and for the bytes of the C1 controls (U+0080..U+009F, which
    // Windows-1252 names can hold) and of anything that is not UTF-8.
    std::string out;
    out.reserve(text.size());
    auto octal = [&out](unsigned char byte) {
        out += '\\';
        out += static_cast<char>('0' + (byte >> 6));
        out += static_cast<char>('0' + ((byte >> 3) & 7));
        out += static_cast<char>('0' + (byte & 7));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        switch (byte) {
        case '\\':
            out += backslashToo ? "\\\\" : "\\";
            continue;
        case '\a': out += "\\a"; continue;
        case '\b': out += "\\b"; continue;
        case '\t': out += "\\t"; continue;
        case '\n': out += "\\n"; continue;
        case '\v': out += "\\v"; continue;
        case '\f': out += "\\f"; continue;
        case '\r': out += "\\r"; continue;
        default: break;
        }
        if (byte < 0x20 || byte == 0x7F) {
            octal(byte);
            continue;
        }
        if (byte < 0x80) {
            out += static_cast<char>(byte);
            continue;
        }
        // A whole UTF-8 sequence passes unless it is a C1 control.
        std::size_t length = byte >= 0xF0 && byte < 0xF5 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
        if (byte >= 0xF5)
            length = 0;
        bool whole = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (whole && length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            whole = false;
        if (!whole) {
            octal(byte);
            continue;
        }
        out.append(text.substr(i, length));
        i += length - 1;
    }
    return out;
}

void report(const std::string &path, const std::string &reason)
{
    std::fprintf(stderr, "rez: %s: %s\n", escaped(path).c_str(), escaped(reason, false).c_str());
}

int usageError(const std::string &message, const char *usage)
{
    std::fprintf(stderr, "rez: %s\n%s", escaped(message).c_str(), usage);
    return ExitUsage;
}

std::string megabytes(std::int64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

int parse(int argc, char **argv, const char *shortOptions, const option *longOptions, const char *usage,
          Options &options)
{
    optind = 1;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, shortOptions, longOptions, nullptr)) != -1) {
        switch (c) {
        case 'h': std::fputs(usage, stdout); return ExitOk;
        case 'l': options.longList = true; break;
        case 'C': options.directory = optarg; break;
        case 'q': options.quiet = true; break;
        case 'v': options.verbose = true; break;
        case 'o': options.output = optarg; break;
        case 'P': options.png = true; break;
        case ':': return usageError(std::string("option needs a value: ") + argv[optind - 1], usage);
        default: return usageError(std::string("unknown option: ") + argv[optind - 1], usage);
        }
    }
    for (int i = optind; i < argc; ++i)
        options.operands.emplace_back(argv[i]);
    if (options.operands.empty())
        return usageError("no archive given", usage);
    return -1;
}

int choose(const std::string &archive, const std::vector<std::string> &patterns, Chosen &chosen)
{
    quarn::OpenResult opened;
    try {
        opened = quarn::openArchive(archive);
    } catch (const std::exception &error) {
        report(archive, error.what());
        return ExitProblems;
    }
    if (opened.status == quarn::OpenResult::Status::NotAnArchive) {
        std::fprintf(stderr, "%s\n", quarn::NotRezFileMessage);
        return ExitNotAnArchive;
    }
    if (opened.status == quarn::OpenResult::Status::Damaged) {
        // What was read before the damage is still worth having.
        report(archive, opened.failureMessage() + "; going on with what was read before");
        chosen.damaged = true;
    }
    chosen.tree = opened.tree;
    chosen.plan = std::make_unique<quarn::BulkPlan>(chosen.tree->root());
    for (const std::string &pattern : chosen.plan->select(patterns)) {
        report(pattern, "not found in the archive");
        chosen.damaged = true;
    }
    return -1;
}

Output::~Output()
{
    flush();
}

void Output::write(std::string_view text)
{
    m_buffer.append(text);
    if (m_buffer.size() >= (1 << 16))
        flush();
}

void Output::line(std::string_view text)
{
    m_buffer += escaped(text);
    m_buffer += '\n';
    if (m_buffer.size() >= (1 << 16))
        flush();
}

void Output::flush()
{
    if (!m_failed && !m_buffer.empty()
        && (std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout) != m_buffer.size() || std::fflush(stdout) != 0)) {
        m_failed = true;
        m_error = errno;
    }
    m_buffer.clear();
}

int Output::finish()
{
    flush();
    if (!m_failed && std::fflush(stdout) != 0) {
        m_failed = true;
        m_error = errno;
    }
    if (!m_failed)
        return -1;
    std::fprintf(stderr, "rez: standard output: %s\n", std::strerror(m_error));
    return ExitProblems;
}

void catchInterrupts()
{
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

bool interrupted()
{
    return g_interrupted != 0;
}

} // namespace rez
