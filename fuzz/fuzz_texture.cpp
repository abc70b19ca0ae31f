// Any entry data handed to the texture decoder must end in a picture or a
// clean error, with nothing written outside the grid.

#include "fuzz/fuzzfile.h"
#include "platform/binaryfile.h"
#include "platform/ioerror.h"
#include "preview/dtxdecoder.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const auto picture = std::make_unique<quarn::Picture>();
    quarn::fuzz::writeInput(data, size);
    try {
        quarn::readTexture(quarn::fuzz::inputPath(), 0, *picture);
    } catch (const quarn::IoError &) {
    }
    if (picture->width < 0 || picture->height < 0 || picture->width > quarn::GridSize
        || picture->height > quarn::GridSize)
        __builtin_trap();
    return 0;
}
