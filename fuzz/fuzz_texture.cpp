// Any entry data handed to the texture decoders and the PCX reader must end
// in a picture or a clean error: nothing written outside the preview's grid,
// and no picture larger than the data allows.

#include "fuzz/fuzzfile.h"
#include "platform/binaryfile.h"
#include "platform/ioerror.h"
#include "archive/entryrecord.h"
#include "preview/dtxdecoder.h"
#include "preview/pcxreader.h"
#include "preview/textureimage.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const auto picture = std::make_unique<quarn::Picture>();
    quarn::fuzz::writeInput(data, size);
    try {
        quarn::BinaryFile file = quarn::BinaryFile::openRead(quarn::fuzz::inputPath());
        quarn::decodeTexture(file, *picture);
    } catch (const quarn::IoError &) {
    }
    if (picture->width < 0 || picture->height < 0 || picture->width > quarn::GridSize
        || picture->height > quarn::GridSize)
        __builtin_trap();

    try {
        quarn::TextureReader texture = quarn::TextureReader::fromFile(quarn::fuzz::inputPath());
        const quarn::RgbImage image = quarn::readWhole(texture);
        if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 3 || image.pixels.size() > 3 * size)
            __builtin_trap();
    } catch (const std::exception &error) {
        if (!*error.what())
            __builtin_trap();
    }

    // As a PCX picture: rows a row at a time, and never more of them than
    // runs of 63 in two bytes of the data can make.
    try {
        quarn::PcxReader pcx = quarn::PcxReader::fromFile(quarn::fuzz::inputPath());
        if (std::int64_t(pcx.width()) * pcx.height() > 32 * std::int64_t(size))
            __builtin_trap();
        std::vector<std::uint8_t> row(static_cast<std::size_t>(pcx.width()) * 3);
        for (int y = 0; y < pcx.height(); ++y)
            pcx.readRow(row.data());
    } catch (const std::exception &error) {
        if (!*error.what())
            __builtin_trap();
    }
    return 0;
}
