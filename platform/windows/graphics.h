#pragma once
// The graphics facility: the classic PC graphics operations over a canvas
// shown in a desktop window of its own, one new window per initGraph.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct Canvas;

/// Failure codes of graphResult.
constexpr int16_t graphOk = 0;
constexpr int16_t graphFontNotFound = -8;
constexpr int16_t graphWindowFailed = -11;
constexpr int16_t graphInvalidFont = -13;

/// Starts the graphics thread and connects to the display in the background,
/// showing nothing. Optional: initGraph starts it when needed.
void startGraphicsInBackground();

/// True once the connection to the display broke: windows are gone, and
/// initGraph fails from then on.
bool isDisplayLost();

/// Title of the windows that initGraph opens from now on (ISO 8859-1).
void setGraphicsWindowTitle(std::string_view latin1);

/// Makes initGraph draw into an in-memory canvas of this size, with no window.
void useInMemoryCanvas(int width, int height);

/// The canvas of the window opened last (for tests of the in-memory canvas).
const Canvas& currentGraphicsCanvas();

/// Opens a new window sized by the automatic detection (driver 0), resets the
/// graphics state and clears the canvas to black. Returns once the window is
/// shown or opening it failed; the code is 0 or -11 (graphResult).
void initGraph(int16_t& driver, int16_t& mode, std::string_view driverDirectory);

/// The last failure code, reset to 0 by the call.
int16_t graphResult();

int16_t getMaxX();
int16_t getMaxY();
void setViewPort(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool clip);
void setColor(int16_t colour);
/// Style 0 solid, 2 centre line; thickness 1 or 3.
void setLineStyle(int16_t style, uint16_t pattern, int16_t thickness);
/// Font 0 the bitmap font, 4 the stroked gothic font (falls back to font 0
/// and sets -8 or -13 when its file cannot be loaded); direction 0 or 1.
void setTextStyle(int16_t font, int16_t direction, int16_t size);

/// What a drawing operation reports when no window is open (not in graphics mode).
constexpr const char* notInGraphicsModeMessage =
    "Error: Not in graphics mode (use InitGraph and test GraphResult afterwards)";

/// The drawing operations return false, drawing nothing, when not in graphics mode.
bool outTextXY(int16_t x, int16_t y, std::string_view latin1);
bool line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

/// Draws onto the canvas of the window opened last, in one go, and has the
/// window repainted; false when not in graphics mode.
bool drawOnGraphicsCanvas(const std::function<void(Canvas&)>& draw);
