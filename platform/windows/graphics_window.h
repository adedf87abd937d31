#pragma once
// Desktop windows through SDL2, all served by one graphics thread: SDL has
// one event queue per process, so that thread owns every SDL call.

#include "base/canvas.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

/// A canvas shared between the main thread, which draws into it, and the
/// graphics thread, which repaints its window from it.
struct SharedCanvas {
  std::mutex mutex;  ///< held while drawing and while repainting
  Canvas canvas;
  bool dirty = false;
};

/// Starts the graphics thread and the connection to the display, if any.
void startGraphicsThread();

/// The code the dialogue shows when a plot window cannot be opened.
constexpr int plotWindowFailed = -11;

/// Opens a new plot window, sized by the detection of the screen and its
/// window manager, black; blocks until it is shown. The handle is its canvas:
/// the window stays open, repainted from it, until the user closes it or the
/// process ends. Null when it cannot be opened (no display, a lost one, or a
/// failure that a message box has reported).
std::shared_ptr<SharedCanvas> openPlotWindow(std::string_view utf8Title);

/// Draws on the window's canvas in one go and has the window repainted.
void drawInPlotWindow(SharedCanvas& window, const std::function<void(Canvas&)>& draw);

/// True once the connection to the display broke (server gone, connection
/// killed): the windows are gone and no new one opens.
bool isGraphicsDisplayLost();

/// Hands the keys typed in any window (UTF-8 text; "\r" Enter, DEL
/// Backspace, ESC Esc) to `handler`, called on the graphics thread.
void forwardWindowKeys(void (*handler)(std::string_view utf8));
