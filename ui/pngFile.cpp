/*
 * Writes a cairo image through libpng as 8-bit RGB, appending the file's bytes to a string. Rows
 * are converted one at a time into a single buffer, so no second copy of the whole picture is
 * made. Errors from libpng arrive as a jump back into encodeOpaquePng, which frees its structures
 * there and returns a message.
 */
#include "ui/pngFile.hpp"

#include <png.h>

#include <cstdint>
#include <vector>

namespace sparkbench {

namespace {

void appendData(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

}  // namespace

std::optional<std::string> encodeOpaquePng(const Cairo::RefPtr<Cairo::ImageSurface>& image,
                                           std::string& out) {
  // Finishes pending drawing, since the pixels are read straight from memory below.
  image->flush();
  const int width = image->get_width();
  const int height = image->get_height();
  const int stride = image->get_stride();
  const unsigned char* data = image->get_data();

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return std::string("out of memory");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return std::string("out of memory");
  }
  // Made before the setjmp, so a jump back never crosses its construction and it is freed on both
  // ways out.
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  // libpng reports a failure by jumping back here; nothing below owns anything but `row`.
  if (setjmp(png_jmpbuf(png))) {
    // `out` may already hold part of the file at this point, so the caller must not use it after
    // an error.
    png_destroy_write_struct(&png, &info);
    return std::string("cannot encode the PNG data");
  }
  png_set_write_fn(png, &out, appendData, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // Cairo keeps a pixel as one native-endian 32-bit word: 0xAARRGGBB.
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t pixel = pixels[x];
      // The casts keep the low eight bits: 0xFF2563EB is stored as 0x25, 0x63, 0xEB, and the alpha
      // is dropped.
      row[3 * x] = static_cast<unsigned char>(pixel >> 16);
      row[3 * x + 1] = static_cast<unsigned char>(pixel >> 8);
      row[3 * x + 2] = static_cast<unsigned char>(pixel);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::nullopt;
}

}  // namespace sparkbench
