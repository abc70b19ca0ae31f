#include "preview/pngwriter.h"

#include "platform/binaryfile.h"
#include "platform/savefile.h"
#include "preview/textureimage.h"
#include "preview/texturereader.h"

#include <png.h>

#include <csetjmp>
#include <exception>
#include <stdexcept>

namespace quarn {

namespace {

// Where the encoded bytes go: memory, or a file in blocks.
struct Sink {
    std::vector<unsigned char> *memory = nullptr;
    BinaryFile *file = nullptr;
    std::vector<unsigned char> pending;
    std::exception_ptr failure;

    bool flush()
    {
        try {
            file->write(pending.data(), pending.size());
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
        pending.clear();
        return true;
    }
};

constexpr std::size_t FileBlock = 64 * 1024;

void writeBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto *sink = static_cast<Sink *>(png_get_io_ptr(png));
    std::vector<unsigned char> &out = sink->memory ? *sink->memory : sink->pending;
    out.insert(out.end(), data, data + length);
    // libpng reports failures by a long jump, which must not leave from
    // inside a catch block.
    if (!sink->memory && sink->pending.size() >= FileBlock && !sink->flush())
        png_error(png, "write failed");
}

void noFlush(png_structp) {}

[[noreturn]] void onError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Destroys libpng's structures on every way out.
struct PngWriteStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriteStruct() { png_destroy_write_struct(&png, &info); }
};

void checkColours(const PictureRows &rows, PngColours colours)
{
    if (colours == PngColours::Indexed && !rows.palette())
        throw std::invalid_argument("The picture has no palette to write an indexed PNG with");
}

void encode(PictureRows &rows, Sink &sink, PngColours colours)
{
    // A texture keeps its palette: a third of the bytes to compress, and
    // every colour exactly as it was.
    const PictureRows::Palette *palette = rows.palette();
    checkColours(rows, colours);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rows.width()) * (palette ? 1 : 3));
    PngWriteStruct write;
    write.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (write.png)
        write.info = png_create_info_struct(write.png);
    if (!write.info)
        throw std::bad_alloc();
    // Only libpng's own frames lie between here and a long jump back.
    if (setjmp(png_jmpbuf(write.png))) {
        if (sink.failure)
            std::rethrow_exception(sink.failure);
        throw std::runtime_error("The picture cannot be written as PNG");
    }
    png_set_write_fn(write.png, &sink, writeBytes, noFlush);
    // Quick compression with one filter: a bulk rip writes thousands of
    // pictures, and level 1 with SUB took half the time of level 3 with the
    // SUB/UP choice for files a few kilobytes larger.
    png_set_compression_level(write.png, 1);
    png_set_filter(write.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(write.png, write.info, static_cast<png_uint_32>(rows.width()),
                 static_cast<png_uint_32>(rows.height()), 8, palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) {
        png_color entries[256];
        for (int i = 0; i < 256; ++i)
            entries[i] = {palette->rgb[i][0], palette->rgb[i][1], palette->rgb[i][2]};
        png_set_PLTE(write.png, write.info, entries, 256);
        // Indices are no quantities: filters that take differences of them
        // only cost time.
        png_set_filter(write.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    png_write_info(write.png, write.info);
    for (int y = 0; y < rows.height(); ++y) {
        if (palette)
            rows.readIndexRow(row.data());
        else
            rows.readRow(row.data());
        png_write_row(write.png, row.data());
    }
    png_write_end(write.png, write.info);
    if (sink.file && !sink.pending.empty() && !sink.flush())
        std::rethrow_exception(sink.failure);
}

} // namespace

std::vector<unsigned char> encodePng(PictureRows &rows, PngColours colours)
{
    std::vector<unsigned char> bytes;
    Sink sink;
    sink.memory = &bytes;
    encode(rows, sink, colours);
    return bytes;
}

void writePng(PictureRows &rows, SaveFile &file, PngColours colours)
{
    writePng(rows, file.file(), colours);
}

void writePng(PictureRows &rows, BinaryFile &file, PngColours colours)
{
    Sink sink;
    sink.file = &file;
    sink.pending.reserve(FileBlock + 8192);
    encode(rows, sink, colours);
}

void writePng(PictureRows &rows, const std::string &path, PngColours colours)
{
    // Refused before a file is made for it.
    checkColours(rows, colours);
    SaveFile file(path);
    writePng(rows, file, colours);
    file.commit();
}

void writePng(const RgbImage &image, const std::string &path, PngColours colours)
{
    ImageRows rows(image);
    writePng(rows, path, colours);
}

} // namespace quarn
