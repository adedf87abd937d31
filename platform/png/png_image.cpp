/*
 * Converts between in-memory pictures and PNG bytes with libpng's simplified API. Encoding passes
 * the canvas's palette indices straight through with a 256-entry colour table; decoding goes
 * through a packed RGB buffer into one integer per pixel. Both report failure in the result they
 * return.
 */
#include "png/png_image.h"

#include <algorithm>
#include <cstdint>

#include "base/canvas.h"

#include <png.h>

PngResult encodeCanvasPng(const Canvas& canvas) {
  PngResult result;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(canvas.width);
  image.height = static_cast<png_uint_32>(canvas.height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 256;
  uint8_t colormap[256 * 3];
  for (int i = 0; i < 256; ++i) {
    // The table wants red, green, blue as separate bytes: 0x1E90FF becomes 30, 144, 255.
    uint32_t rgb = paletteColour(i);
    colormap[3 * i] = static_cast<uint8_t>(rgb >> 16);
    colormap[3 * i + 1] = static_cast<uint8_t>(rgb >> 8);
    colormap[3 * i + 2] = static_cast<uint8_t>(rgb);
  }
  // Plots are mostly one colour: fast compression packs them well enough.
  image.flags |= PNG_IMAGE_FLAG_FAST;
  // Room for the worst case, so that the image is compressed once.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  result.bytes.resize(size);
  // `size` holds the buffer's capacity on entry and the PNG's real length on return. Row stride 0
  // means rows follow each other without padding.
  if (!png_image_write_to_memory(&image, result.bytes.data(), &size, 0, canvas.pixels.data(), 0, colormap)) {
    result.failure = image.message;
    png_image_free(&image);
    return result;
  }
  // Cuts the worst-case buffer down to the bytes written.
  result.bytes.resize(size);
  result.encoded = true;
  return result;
}

RgbImage decodePngRgb(std::string_view bytes, uint64_t mostPixels) {
  RgbImage result;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return result;
  // The header's size before any pixel: a few bytes may claim gigabytes.
  if (static_cast<uint64_t>(image.width) * image.height > mostPixels) {
    png_image_free(&image);
    // The claimed size is reported in int fields, so larger values are capped.
    result.width = static_cast<int>(std::min<png_uint_32>(image.width, INT32_MAX));
    result.height = static_cast<int>(std::min<png_uint_32>(image.height, INT32_MAX));
    result.tooLarge = true;
    return result;
  }
  // The format must be set before PNG_IMAGE_SIZE, which derives the bytes per pixel from it.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return result;
  }
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.pixels.resize(static_cast<size_t>(result.width) * static_cast<size_t>(result.height));
  // Three bytes make one pixel: 0x12, 0x34, 0x56 become 0x123456.
  for (size_t i = 0; i < result.pixels.size(); ++i)
    result.pixels[i] = static_cast<uint32_t>(rgb[3 * i]) << 16 | static_cast<uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  result.decoded = true;
  return result;
}
