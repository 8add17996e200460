/*
 * Expands a palette picture into an RGB buffer by repeating source pixels, then encodes that
 * buffer row by row with libpng. The file is opened only once the buffer is full, and an encoding
 * failure removes it again.
 */
#include "platform/png/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vk {

std::string writePng(const std::string& path, const Picture& picture, int scale) {
    if (scale < 1) scale = 1;
    const int width = picture.width * scale;
    // The text screen's 400 rows fill the same 4:3 area as the graphics
    // screen's 480.
    const int height = (picture.kind == ScreenKind::Text ? picture.width * 3 / 4 : picture.height) * scale;
    std::vector<unsigned char> rgb(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // A 640 x 400 text picture at scale 1 becomes 480 rows: output rows 0 and 1 both take
        // source row 0, row 479 takes 399.
        const int sy = y * picture.height / height;
        for (int x = 0; x < width; ++x) {
            // The mask keeps the palette index within 0..15.
            const Rgb6 c = picture.palette[picture.pixels[sy * picture.width + x / scale] & 15];
            unsigned char* out = &rgb[(std::size_t(y) * width + x) * 3];
            out[0] = level8(c.r);
            out[1] = level8(c.g);
            out[2] = level8(c.b);
        }
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return std::strerror(errno);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // An error in a later libpng call jumps back to this setjmp and takes the cleanup branch; it
    // is reached only when both structs exist.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::remove(path.c_str());
        return "cannot encode the PNG";
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, &rgb[std::size_t(y) * width * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may be written only at the close, so a full disk can show up here.
    if (std::fclose(file) != 0) return std::strerror(errno);
    return {};
}

}  // namespace vk
