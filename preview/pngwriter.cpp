#include "preview/pngwriter.h"

#include "platform/binaryfile.h"
#include "platform/ioerror.h"
#include "platform/paths.h"
#include "preview/textureimage.h"

#include <png.h>

#include <csetjmp>
#include <stdexcept>
#include <unistd.h>

namespace quarn {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto *out = static_cast<std::vector<unsigned char> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void noFlush(png_structp) {}

} // namespace

std::vector<unsigned char> encodePng(const RgbImage &image)
{
    std::vector<unsigned char> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw std::bad_alloc();
    }
    // libpng reports its errors by a long jump back here; nothing on the way
    // owns anything that would need destroying.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("The picture cannot be written as PNG");
    }
    png_set_write_fn(png, &bytes, appendBytes, noFlush);
    // Quick compression with one filter: a bulk rip writes thousands of
    // pictures, and level 1 with SUB took half the time of level 3 with the
    // SUB/UP choice for files a few kilobytes larger.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(image.pixels.data() + stride * static_cast<std::size_t>(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

void writePng(const RgbImage &image, const std::string &path)
{
    const std::vector<unsigned char> bytes = encodePng(image);
    const std::string temporary = folderOf(path) + "/.quarnrip-" + std::to_string(::getpid()) + ".png.part";
    try {
        BinaryFile out = BinaryFile::create(temporary);
        out.write(bytes.data(), bytes.size());
        out.close();
        replaceFile(temporary, path);
    } catch (...) {
        removeFile(temporary);
        throw;
    }
}

} // namespace quarn
