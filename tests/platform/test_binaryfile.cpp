#include "platform/binaryfile.h"
#include "platform/ioerror.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace quarn;
using quarn::test::TempDir;

namespace {

template <typename F>
IoError ioErrorOf(F &&operation)
{
    try {
        operation();
    } catch (const IoError &error) {
        return error;
    }
    ADD_FAILURE() << "no IoError";
    return IoError(0);
}

std::string pattern(std::size_t n)
{
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

} // namespace

TEST(IoErrorTest, MessagesFollowTheCode)
{
    const struct {
        int code;
        const char *message;
    } cases[] = {
        {2, "File not found"},          {3, "Invalid filename"}, {4, "Too many open files"},
        {5, "File access denied"},      {100, "Read beyond end of file"}, {101, "Disk full"},
        {106, "Invalid numeric input"}, {22, "I/O error 22"},    {131, "I/O error 131"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IoError(c.code).what(), std::string(c.message)) << c.code;
        EXPECT_EQ(IoError(c.code).code(), c.code);
    }
}

TEST(IoErrorTest, SystemErrorsMapToTheirCodes)
{
    const struct {
        int err;
        int code;
        const char *message;
    } cases[] = {
        {EMFILE, 4, "Too many open files"}, {ENFILE, 4, "Too many open files"},
        {EACCES, 5, "File access denied"},  {EPERM, 5, "File access denied"},
        {ENOSPC, 101, "Disk full"},         {ENOTDIR, 3, "Invalid filename"},
        {EISDIR, EISDIR, "I/O error 21"},
        // EIO is 5 on Linux but is no refusal of access: it keeps the generic text.
        {EIO, EIO, "I/O error 5"},
    };
    for (const auto &c : cases) {
        const IoError error = ioErrorOf([&] { throwErrno(c.err); });
        EXPECT_EQ(error.code(), c.code) << c.err;
        EXPECT_STREQ(error.what(), c.message) << c.err;
    }
}

TEST(BinaryFileTest, OpenFailuresTellFileFromFolder)
{
    TempDir dir;
    const std::string plain = dir.write("plain", "x");
    const struct {
        std::string path;
        int code;
    } cases[] = {
        {dir.file("missing.rez"), FileNotFound},
        {dir.file("nofolder/missing.rez"), InvalidFilename},
        {plain + "/inside.rez", InvalidFilename},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ioErrorOf([&] { BinaryFile::openRead(c.path); }).code(), c.code) << c.path;
    EXPECT_EQ(ioErrorOf([&] { BinaryFile::create(dir.file("nofolder/new")); }).code(), InvalidFilename);
}

TEST(BinaryFileTest, BufferedReadsMatchTheFileAcrossBufferEdges)
{
    TempDir dir;
    const std::string bytes = pattern(300000);
    BinaryFile file = BinaryFile::openRead(dir.write("data", bytes));

    // Byte reads run over several buffer fills.
    for (std::size_t i = 0; i < 70000; ++i)
        ASSERT_EQ(file.readByte(), static_cast<std::uint8_t>(bytes[i])) << i;
    EXPECT_EQ(file.position(), 70000);

    // A block larger than the buffer, then one that straddles a refill.
    std::string block(131072, '\0');
    file.read(block.data(), block.size());
    EXPECT_EQ(block, bytes.substr(70000, 131072));
    std::string small(1000, '\0');
    file.seek(65000);
    file.read(small.data(), small.size());
    EXPECT_EQ(small, bytes.substr(65000, 1000));

    // Seeks backwards and forwards, inside and outside what is buffered.
    for (const std::int64_t at : {10, 299999, 65535, 65536, 0, 150000}) {
        file.seek(at);
        EXPECT_EQ(file.position(), at);
        EXPECT_EQ(file.readByte(), static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(at)])) << at;
    }
}

TEST(BinaryFileTest, CopyToMovesBytesBetweenFilesAndStopsAtTheEnd)
{
    TempDir dir;
    const std::string bytes = pattern(300000);
    const std::string source = dir.write("source", bytes);
    // A regular file takes the kernel's copy; /dev/null and /dev/full do not
    // take it, so the bytes pass through memory.
    for (const std::string &target : {dir.file("copy"), std::string("/dev/null")}) {
        SCOPED_TRACE(target);
        BinaryFile in = BinaryFile::openRead(source);
        BinaryFile out = BinaryFile::create(target);
        in.seek(1000);
        in.readByte(); // something in the read buffer, to be skipped over correctly
        in.copyTo(out, 200000);
        EXPECT_EQ(in.position(), 201001);
        EXPECT_EQ(in.readByte(), static_cast<std::uint8_t>(bytes[201001]));
        // Past the end: what there was is copied, then the end is reported.
        in.seek(299990);
        EXPECT_EQ(ioErrorOf([&] { in.copyTo(out, 50); }).code(), ReadBeyondEndOfFile);
        out.close();
        if (target != "/dev/null") {
            EXPECT_EQ(test::readFile(target), bytes.substr(1001, 200000) + bytes.substr(299990));
        }
    }
    BinaryFile in = BinaryFile::openRead(source);
    BinaryFile full = BinaryFile::create("/dev/full");
    EXPECT_EQ(ioErrorOf([&] { in.copyTo(full, 10); }).code(), DiskFull);
    EXPECT_EQ(in.size(), 300000);
}

TEST(BinaryFileTest, ReadsFailExactlyAtTheEnd)
{
    TempDir dir;
    BinaryFile file = BinaryFile::openRead(dir.write("data", pattern(100)));
    file.seek(96);
    std::uint8_t four[4];
    file.read(four, 4); // up to the last byte is fine
    EXPECT_EQ(ioErrorOf([&] { file.readByte(); }).code(), ReadBeyondEndOfFile);

    file.seek(90);
    std::uint8_t eleven[11];
    EXPECT_EQ(ioErrorOf([&] { file.read(eleven, sizeof eleven); }).code(), ReadBeyondEndOfFile);

    // Seeking past the end is allowed; only the read after it fails.
    file.seek(5000);
    EXPECT_EQ(file.position(), 5000);
    EXPECT_EQ(ioErrorOf([&] { file.readByte(); }).code(), ReadBeyondEndOfFile);

    // Before the start is the system's own error.
    const IoError before = ioErrorOf([&] { file.seek(-1); });
    EXPECT_EQ(before.code(), EINVAL);
    EXPECT_EQ(std::string(before.what()), "I/O error " + std::to_string(EINVAL));
}

TEST(BinaryFileTest, CreateTruncatesAndWrites)
{
    TempDir dir;
    const std::string path = dir.write("out", std::string(5000, 'x'));
    BinaryFile file = BinaryFile::create(path);
    file.write("abc", 3);
    file.close();
    EXPECT_EQ(test::readFile(path), "abc");
}

TEST(BinaryFileTest, ShortWriteIsDiskFull)
{
    BinaryFile full = BinaryFile::create("/dev/full");
    EXPECT_EQ(ioErrorOf([&] { full.write("abc", 3); }).code(), DiskFull);
}
