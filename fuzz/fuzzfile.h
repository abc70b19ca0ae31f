#pragma once

// Fuzz inputs reach the code under test as files, the way archives do.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace quarn::fuzz {

inline const std::string &inputPath()
{
    static const std::string path = "/tmp/quarnrip-fuzz-" + std::to_string(::getpid()) + ".rez";
    return path;
}

inline void writeInput(const std::uint8_t *data, std::size_t size)
{
    std::FILE *file = std::fopen(inputPath().c_str(), "wb");
    if (!file)
        __builtin_trap();
    if (size)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
}

} // namespace quarn::fuzz
