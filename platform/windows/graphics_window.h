#pragma once
// Desktop windows through SDL2, all served by one graphics thread: SDL has
// one event queue per process, so that thread owns every SDL call.

#include "base/canvas.h"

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

/// Opens a new window with the detected canvas size; blocks until it is shown.
/// Returns null when it cannot be opened (no display, or a failure that a
/// message box has reported).
std::shared_ptr<SharedCanvas> openGraphicsWindow(const std::string& utf8Title);

/// True once the connection to the display broke (server gone, connection
/// killed): the windows are gone and no new one opens.
bool isGraphicsDisplayLost();

/// Hands the keys typed in any window (UTF-8 text; "\r" Enter, DEL
/// Backspace, ESC Esc) to `handler`, called on the graphics thread.
void forwardWindowKeys(void (*handler)(std::string_view utf8));

/// Asks the graphics thread to show new drawing (canvases marked dirty); never waits.
void requestRepaint();
