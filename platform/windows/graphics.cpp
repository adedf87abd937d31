/*
 * Keeps one process-wide graphics state and applies drawing to the canvas opened last, in a
 * desktop window or in memory. initGraph replaces that canvas and resets the drawing state; the
 * setters change the state that outTextXY and line read when they draw. Both pass through
 * drawOnGraphicsCanvas, which refuses without a canvas, then drawInto, which locks it.
 */
#include "windows/graphics.h"

#include "base/canvas.h"
#include "base/text_encoding.h"
#include "windows/graphics_window.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

struct GraphicsFacility {
  std::shared_ptr<SharedCanvas> current;  ///< null when not in graphics mode
  DrawingState drawing;
  int font = 0;
  int16_t code = graphOk;
  std::string driverDirectory;
  std::string title = "dominio-mn";
  int memoryWidth = 0;  ///< > 0: windows are in-memory canvases
  int memoryHeight = 0;
};

GraphicsFacility& facility() {
  // Never destroyed, so it stays usable during exit whatever the order of static destructors.
  static GraphicsFacility* f = new GraphicsFacility;
  return *f;
}

constexpr int16_t detectedDriver = 9;  // what automatic detection reports
constexpr int16_t detectedMode = 2;
constexpr int bitmapFont = 0;

/// File names of the stroked fonts, by font number.
const char* strokedFontFile(int font) {
  static const char* const names[] = {nullptr, "TRIP.CHR", "LITT.CHR", "SANS.CHR", "GOTH.CHR",
                                      "SCRI.CHR", "SIMP.CHR", "TSCR.CHR", "LCOM.CHR", "EURO.CHR", "BOLD.CHR"};
  return font >= 1 && font <= 10 ? names[font] : nullptr;
}

/// The facility when a window is open; null when not in graphics mode.
GraphicsFacility* drawingFacility() {
  GraphicsFacility& f = facility();
  return f.current ? &f : nullptr;
}

template <typename Draw>
void drawInto(GraphicsFacility& f, Draw draw) {
  {
    // Covers the drawing and the dirty flag together: the graphics thread copies the canvas under
    // the same lock, so it can't pick up a half-finished drawing.
    std::lock_guard lock(f.current->mutex);
    draw(f.current->canvas);
    f.current->dirty = true;
  }
  if (f.memoryWidth == 0) requestRepaint();
}

}  // namespace

void startGraphicsInBackground() {
  if (facility().memoryWidth == 0) startGraphicsThread();
}

bool isDisplayLost() { return isGraphicsDisplayLost(); }

void setGraphicsWindowTitle(std::string_view latin1) { facility().title = latin1ToUtf8(latin1); }

void useInMemoryCanvas(int width, int height) {
  // A width above 0 selects memory. The canvas itself changes only at the next initGraph, so call
  // this first; startGraphicsInBackground then starts no thread either.
  facility().memoryWidth = width;
  facility().memoryHeight = height;
}

// Needs an initGraph that succeeded. No lock is taken, which suits an in-memory canvas, as the
// graphics thread never sees it.
const Canvas& currentGraphicsCanvas() { return facility().current->canvas; }

void initGraph(int16_t& driver, int16_t& mode, std::string_view driverDirectory) {
  GraphicsFacility& f = facility();
  f.driverDirectory = driverDirectory;
  if (f.memoryWidth > 0) {
    f.current = std::make_shared<SharedCanvas>();
    f.current->canvas = makeCanvas(f.memoryWidth, f.memoryHeight);
  } else {
    f.current = openGraphicsWindow(f.title);
  }
  f.code = f.current ? graphOk : graphWindowFailed;
  // On failure the previous canvas is already let go, so drawing returns false and getMaxX gives
  // -1; driver, mode and the drawing state keep their old values.
  if (!f.current) return;
  driver = detectedDriver;
  mode = detectedMode;
  f.font = bitmapFont;
  f.drawing = DrawingState{};
  // The viewport bounds are the last pixels, not sizes: a 640 by 480 canvas gives 639 and 479.
  f.drawing.viewRight = f.current->canvas.width - 1;
  f.drawing.viewBottom = f.current->canvas.height - 1;
}

int16_t graphResult() {
  int16_t code = facility().code;
  // Reading clears the code, so a second call in a row returns graphOk.
  facility().code = graphOk;
  return code;
}

int16_t getMaxX() {
  GraphicsFacility& f = facility();
  return static_cast<int16_t>(f.current ? f.current->canvas.width - 1 : -1);
}

int16_t getMaxY() {
  GraphicsFacility& f = facility();
  return static_cast<int16_t>(f.current ? f.current->canvas.height - 1 : -1);
}

void setViewPort(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool clip) {
  DrawingState& d = facility().drawing;
  d.viewLeft = x1;
  d.viewTop = y1;
  d.viewRight = x2;
  d.viewBottom = y2;
  d.clip = clip;
}

// Only the low byte counts: 256 becomes 0 and -1 becomes 255.
void setColor(int16_t colour) { facility().drawing.colour = colour & 0xff; }

void setLineStyle(int16_t style, uint16_t, int16_t thickness) {
  DrawingState& d = facility().drawing;
  // Any style but 2 draws solid, and any thickness but 3 becomes 1; the pattern is ignored.
  d.lineStyle = style == 2 ? LineStyle::centre : LineStyle::solid;
  d.thickness = thickness == 3 ? 3 : 1;
}

void setTextStyle(int16_t font, int16_t direction, int16_t size) {
  GraphicsFacility& f = facility();
  f.drawing.textDirection = direction == 1 ? 1 : 0;
  f.drawing.textSize = std::clamp<int>(size, 1, 10);
  f.font = bitmapFont;
  const char* file = strokedFontFile(font);
  // Font 0 and numbers outside 1 to 10 have no file and leave the code unchanged. Font 4 looks for
  // GOTH.CHR in the directory last given to initGraph.
  if (!file) return;
  // No stroked font format is read: a missing file is "not found", any
  // other file "not a font file"; the text falls back to the bitmap font.
  std::string path = f.driverDirectory + "/" + file;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  f.code = fd < 0 ? graphFontNotFound : graphInvalidFont;
  if (fd >= 0) close(fd);
}

bool outTextXY(int16_t x, int16_t y, std::string_view latin1) {
  return drawOnGraphicsCanvas([&](Canvas& canvas) { drawText(canvas, facility().drawing, x, y, latin1); });
}

bool line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  return drawOnGraphicsCanvas([&](Canvas& canvas) { drawLine(canvas, facility().drawing, x1, y1, x2, y2); });
}

bool drawOnGraphicsCanvas(const std::function<void(Canvas&)>& draw) {
  GraphicsFacility* f = drawingFacility();
  if (!f) return false;
  drawInto(*f, draw);
  return true;
}
