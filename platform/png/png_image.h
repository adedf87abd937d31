#pragma once
// PNG pictures of a canvas (8-bit palette), through libpng.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Canvas;

struct PngResult {
  bool encoded = false;
  std::string bytes;    ///< the PNG file's bytes
  std::string failure;  ///< the library's message when not encoded
};

/// The canvas as an 8-bit palette PNG with the canvas's 256 colours.
PngResult encodeCanvasPng(const Canvas& canvas);

struct RgbImage {
  bool decoded = false;
  bool tooLarge = false;  ///< the header claims more pixels than asked for: nothing decoded
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  ///< 0xRRGGBB, row by row
};

/// Reads a PNG of any kind back as RGB (for tests and checks); one whose
/// header claims more than `mostPixels` is not decoded (`tooLarge`, with the
/// claimed size).
RgbImage decodePngRgb(std::string_view bytes, uint64_t mostPixels = uint64_t{1} << 26);
