// makestack PATHLIST FOLDER [PATCHES]: from the path list makebig writes,
// the archives of a game that loads patches over its base, in FOLDER:
// base.rez holding every path; patch1.rez .. patchN.rez (2 by default) each
// replacing its own 2.5% of them, a path in two of three with its letters in
// upper case, as a patch made on another machine may write it; and one.rez,
// a single archive of as many entries as the base and the patches together,
// in the same directories.

#include "tools/rezwriter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace quarn::rezwriter;

namespace {

// The directories of a layout by path, so that files join the one they are in.
class Builder {
public:
    void add(const std::string &path, const std::string &data)
    {
        const std::size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
        const std::string file = path.substr(slash + 1);
        const std::size_t dot = file.rfind('.');
        directory(folder).files.push_back(
            {file.substr(0, dot), dot == std::string::npos ? std::string() : file.substr(dot + 1), data});
    }

    std::string archive()
    {
        // Deepest first, each folder into its parent.
        for (auto it = m_folders.rbegin(); it != m_folders.rend(); ++it) {
            if (it->first.empty())
                continue;
            const std::size_t slash = it->first.rfind('/');
            directory(slash == std::string::npos ? std::string() : it->first.substr(0, slash))
                .dirs.push_back(std::move(it->second));
        }
        return buildArchive(m_folders[""]);
    }

private:
    DirLayout &directory(const std::string &path)
    {
        auto [it, added] = m_folders.try_emplace(path);
        if (added) {
            it->second.name = path.substr(path.rfind('/') + 1);
            if (!path.empty())
                directory(path.substr(0, path.rfind('/')));
        }
        return it->second;
    }

    std::map<std::string, DirLayout> m_folders; // by path: a parent before its children
};

std::string upper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: makestack PATHLIST FOLDER [PATCHES]\n");
        return 64;
    }
    const int patches = argc == 4 ? std::stoi(argv[3]) : 2;
    std::vector<std::string> paths;
    std::ifstream list(argv[1]);
    for (std::string line; std::getline(list, line);)
        paths.push_back(line);

    const std::string folder = argv[2];
    Builder base;
    Builder one;
    for (const std::string &path : paths) {
        base.add(path, {});
        one.add(path, {});
    }
    writeFile(folder + "/base.rez", base.archive());
    // Every 40th path is patch 1's, every 40th from the next patch 2's, ...
    for (int p = 1; p <= patches; ++p) {
        Builder patch;
        for (std::size_t i = static_cast<std::size_t>(p); i < paths.size(); i += 40) {
            const std::string path = i % 3 == 0 ? paths[i] : upper(paths[i]);
            patch.add(path, "patch " + std::to_string(p));
            // In the single archive a name of its own: no rip would skip it.
            std::string own = paths[i];
            own.insert(std::min(own.rfind('.'), own.size()), "_" + std::to_string(p));
            one.add(own, "patch " + std::to_string(p));
        }
        writeFile(folder + "/patch" + std::to_string(p) + ".rez", patch.archive());
    }
    writeFile(folder + "/one.rez", one.archive());
    return 0;
}
