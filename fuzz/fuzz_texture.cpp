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
        quarn::BinaryFile file = quarn::BinaryFile::openRead(quarn::fuzz::inputPath());
        DecodeTexture(file, *picture, [](int w, int h) {
            if (w < 0 || h < 0 || w > quarn::GridSize || h > quarn::GridSize)
                __builtin_trap();
        });
    } catch (const quarn::IoError &) {
    }
    return 0;
}
