#include "platform/folder.h"
#include "platform/ioerror.h"
#include "platform/savefile.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace quarn;
using namespace quarn::test;
namespace fs = std::filesystem;

TEST(SaveFileTest, TheNameComesOnlyWithTheWholeFileAndNothingElseIsLeft)
{
    TempDir dir;
    const Folder folder = Folder::open(dir.path());
    {
        SaveFile file(folder, "new.txt");
        file.file().write("half", 4);
        EXPECT_FALSE(fs::exists(dir.file("new.txt")));
        // Dropped without a commit: gone, under any name.
    }
    EXPECT_TRUE(filesUnder(dir.path()).empty());

    SaveFile first(folder, "new.txt");
    first.file().write("first", 5);
    EXPECT_TRUE(first.commitIfNew());
    SaveFile second(folder, "new.txt");
    second.file().write("second", 6);
    EXPECT_FALSE(second.commitIfNew());
    EXPECT_EQ(readFile(dir.file("new.txt")), "first");
    second.commit();
    EXPECT_EQ(readFile(dir.file("new.txt")), "second");
    EXPECT_EQ(filesUnder(dir.path()), (std::vector<std::string>{dir.file("new.txt")}));
}

TEST(SaveFileTest, ALinkAtTheNameIsReplacedNeverWrittenThrough)
{
    TempDir dir;
    const std::string victim = dir.write("victim", "precious");
    for (const bool replacing : {false, true}) {
        fs::remove(dir.file("out"));
        fs::create_symlink(victim, dir.file("out"));
        SaveFile file(dir.file("out"));
        file.file().write("new", 3);
        if (replacing)
            file.commit();
        else
            EXPECT_FALSE(file.commitIfNew()); // the link's name is taken
        EXPECT_EQ(readFile(victim), "precious");
        EXPECT_EQ(fs::is_symlink(dir.file("out")), !replacing);
    }
    EXPECT_EQ(readFile(dir.file("out")), "new");

    // What is not a file (a pipe here, /dev/null elsewhere), by its own name
    // or through a link, keeps its name.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    fs::create_symlink(dir.file("pipe"), dir.file("to pipe"));
    for (const char *name : {"pipe", "to pipe"}) {
        SaveFile file(dir.file(name));
        EXPECT_EQ(errorOf([&] { file.commit(); }), "Not a regular file") << name;
    }
    EXPECT_TRUE(fs::is_fifo(dir.file("pipe")));
    EXPECT_TRUE(fs::is_symlink(dir.file("to pipe")));

    // Nor a link into /proc, which stands for whatever file the one who
    // looks has open (/dev/stdout is such a link): even when that is a file.
    fs::create_symlink("/proc/self/fd/0", dir.file("stdin"));
    SaveFile file(dir.file("stdin"));
    EXPECT_EQ(errorOf([&] { file.commit(); }), "Not a regular file");
    EXPECT_TRUE(fs::is_symlink(dir.file("stdin")));
}

TEST(FolderTest, MadeOneByOneFromTheirParents)
{
    TempDir dir;
    // Deeper than any one path the system takes.
    std::string path = dir.path();
    Folder folder = Folder::open(path);
    for (int level = 0; level < 300; ++level) {
        folder = folder.child(std::string(40, 'd'));
        path += "/" + std::string(40, 'd');
    }
    SaveFile file(folder, "deep.txt");
    file.file().write("deep", 4);
    file.commit();
    EXPECT_GT(path.size(), 4096u);

    // A file where a folder must go, and a folder that cannot be made.
    dir.write("plain", "a file");
    EXPECT_EQ(errorOf([&] { Folder::openCreating(dir.file("plain/below")); }), "Invalid filename");
    fs::create_directories(dir.file("locked"));
    fs::permissions(dir.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() != 0) {
        EXPECT_EQ(errorOf([&] { Folder::openCreating(dir.file("locked/below")); }), "File access denied");
    }
    EXPECT_EQ(Folder::openCreating(dir.file("a/b/c")).path(), dir.file("a/b/c/"));
    EXPECT_TRUE(fs::is_directory(dir.file("a/b/c")));
}
