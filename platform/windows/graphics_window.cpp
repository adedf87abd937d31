#include "windows/graphics_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <pthread.h>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <string_view>
#include <thread>
#include <vector>

namespace {

enum class VideoState { notStarted, starting, ready, failed, noDisplay, lost };

struct OpenRequest {
  std::string title;
  std::shared_ptr<SharedCanvas> result;
  bool done = false;
};

struct WindowEntry {
  SDL_Window* window = nullptr;
  std::shared_ptr<SharedCanvas> shared;
  Uint32 id = 0;
};

/// Shared between the main thread and the graphics thread. Lives on the heap
/// and is never destroyed: the detached thread may run until the process ends.
struct GraphicsThread {
  std::mutex mutex;
  std::condition_variable changed;
  VideoState state = VideoState::notStarted;
  std::deque<OpenRequest*> requests;
  int wakePipe[2] = {-1, -1};  ///< the main thread wakes the graphics thread through it, never through SDL
  std::atomic<bool> wakeQueued{false};
  std::atomic<bool> displayLost{false};  ///< the X connection broke: no SDL call any more
  std::atomic<void (*)(std::string_view)> keysTyped{nullptr};

  // Owned by the graphics thread alone.
  OpenRequest* serving = nullptr;  ///< the request being answered, taken off the queue
  std::vector<WindowEntry> windows;
  // A copy of the canvas being presented: the canvas's lock is held only
  // while copying, never during the slow blit and update.
  std::vector<uint8_t> stagingPixels;
  SDL_Surface* staging = nullptr;
  bool framesProbed = false;
  int titleBar = 0;
  int frame = 0;
};

GraphicsThread& graphics() {
  static GraphicsThread* g = new GraphicsThread;
  return *g;
}

constexpr auto startTimeout = std::chrono::seconds(10);
constexpr int wakeUpPeriodMs = 200;
// SDL refuses windows wider or taller than this; the canvas follows.
constexpr int largestWindowSide = 16384;
constexpr Uint32 frameProbeMs = 250;
constexpr const char* messageBoxTitle = "dominio-mn";

bool hasEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

void setState(VideoState state) {
  GraphicsThread& g = graphics();
  {
    std::lock_guard lock(g.mutex);
    g.state = state;
  }
  g.changed.notify_all();
}

/// The staging surface for a canvas of this size, made anew when the size changes.
SDL_Surface* stagingSurface(GraphicsThread& g, int width, int height) {
  if (g.staging && g.staging->w == width && g.staging->h == height) return g.staging;
  if (g.staging) SDL_FreeSurface(g.staging);
  g.stagingPixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  g.staging = SDL_CreateRGBSurfaceWithFormatFrom(g.stagingPixels.data(), width, height, 8, width,
                                                 SDL_PIXELFORMAT_INDEX8);
  if (!g.staging) return nullptr;
  SDL_Color colours[256];
  for (int i = 0; i < 256; ++i) {
    uint32_t rgb = paletteColour(i);
    colours[i] = {static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb), 255};
  }
  SDL_SetPaletteColors(g.staging->format->palette, colours, 0, 256);
  return g.staging;
}

void present(GraphicsThread& g, WindowEntry& entry, bool always) {
  SDL_Surface* staging;
  {
    std::lock_guard lock(entry.shared->mutex);
    if (!always && !entry.shared->dirty) return;
    const Canvas& canvas = entry.shared->canvas;
    staging = stagingSurface(g, canvas.width, canvas.height);
    if (!staging) return;
    std::copy(canvas.pixels.begin(), canvas.pixels.end(), g.stagingPixels.begin());
    entry.shared->dirty = false;
  }
  SDL_Surface* target = SDL_GetWindowSurface(entry.window);
  if (!target) return;
  if (target->w != staging->w || target->h != staging->h) SDL_FillRect(target, nullptr, 0);
  SDL_BlitSurface(staging, nullptr, target, nullptr);
  SDL_UpdateWindowSurface(entry.window);
}

/// Frame and title-bar sizes as the window manager reports them: they arrive
/// a few milliseconds after a normal window is mapped, and never without a
/// window manager, so the first window pays a bounded wait once.
void probeFrames(GraphicsThread& g) {
  g.framesProbed = true;
  SDL_Window* probe = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 64, SDL_WINDOW_SHOWN);
  if (!probe) return;
  Uint32 start = SDL_GetTicks();
  int top = 0, left = 0, bottom = 0, right = 0;
  while (SDL_GetTicks() - start < frameProbeMs) {
    SDL_PumpEvents();
    if (SDL_GetWindowBordersSize(probe, &top, &left, &bottom, &right) == 0 && (top > 0 || left > 0)) break;
    SDL_Delay(5);
  }
  SDL_DestroyWindow(probe);
  g.titleBar = top > bottom ? top - bottom : 0;
  g.frame = left > 0 ? left : 0;
}

[[noreturn]] void serveWithoutDisplay(GraphicsThread& g);

/// Called instead of exit() when the connection breaks, from inside Xlib on
/// the graphics thread (the only one that calls X). It never returns: Xlib
/// would hand the dead connection's leftovers back to SDL, which crashes on
/// them (seen in the event loop, after another client killed the window).
/// No SDL or Xlib call is made here; the request being answered gets no
/// window, and the thread answers all later ones the same way.
[[noreturn]] void abandonDisplay(Display*, void*) {
  GraphicsThread& g = graphics();
  g.displayLost = true;
  if (g.serving) {
    {
      std::lock_guard lock(g.mutex);
      g.serving->result = nullptr;
      g.serving->done = true;
    }
    g.serving = nullptr;
    g.changed.notify_all();
  }
  serveWithoutDisplay(g);
}

/// Whether a window manager runs on the X display (it announces itself on the
/// root window). Without one, frames are 0 and the probe is not needed.
bool windowManagerRuns() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return true;  // cannot tell: probe
  XSetIOErrorExitHandler(display, abandonDisplay, nullptr);
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  bool found = false;
  if (check != None) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success) {
      found = count > 0;
      if (data) XFree(data);
    }
  }
  XCloseDisplay(display);
  return found;
}

std::shared_ptr<SharedCanvas> openWindow(GraphicsThread& g, const std::string& title) {
  if (!g.framesProbed) probeFrames(g);
  SDL_Rect usable{}, screen{};
  if (g.displayLost) return nullptr;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || SDL_GetDisplayBounds(0, &screen) != 0) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, messageBoxTitle, "Window creation failed", nullptr);
    return nullptr;
  }
  // The maximised window's client area against the largest framed window.
  int maxW = usable.w, maxH = usable.h - g.titleBar;
  int normalW = screen.w - 2 * g.frame, normalH = screen.h - 2 * g.frame - g.titleBar;
  bool maximised = !(normalW > maxW || (normalW == maxW && normalH > maxH));
  int w = std::min(maximised ? maxW : normalW, largestWindowSide);
  int h = std::min(maximised ? maxH : normalH, largestWindowSide);
  SDL_Window* window =
      w <= 0 || h <= 0 ? nullptr
      : maximised
          ? SDL_CreateWindow(title.c_str(), usable.x, usable.y, w, h,
                             SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_MAXIMIZED)
          : SDL_CreateWindow(title.c_str(), screen.x + g.frame, screen.y + g.frame + g.titleBar, w, h,
                             SDL_WINDOW_SHOWN);
  if (!window) {
    // With the display gone a message box would wait for a click nobody can give.
    if (!g.displayLost)
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, messageBoxTitle, "Window creation failed", nullptr);
    return nullptr;
  }
  auto shared = std::make_shared<SharedCanvas>();
  shared->canvas = makeCanvas(w, h);
  // Shown black by the first repaint, which the exposure of the new window
  // or the first drawing asks for; opening does not wait for it.
  shared->dirty = true;
  g.windows.push_back({window, shared, SDL_GetWindowID(window)});
  return shared;
}

WindowEntry* findWindow(GraphicsThread& g, Uint32 id) {
  for (WindowEntry& entry : g.windows)
    if (entry.id == id && entry.window) return &entry;
  return nullptr;
}

/// Protocol errors come from windows that went away (closed by the user,
/// another client or the window manager) while a request about them was on
/// its way: expected, and nothing to do.
int ignoreProtocolError(Display*, XErrorEvent*) { return 0; }

/// Xlib's own handler prints "X connection ... broken" over the dialogue: say nothing here.
int quietConnectionError(Display*) { return 0; }

/// Installs the handlers that keep an X display's errors from ending the
/// process; returns the connection's descriptor, -1 when unknown.
int surviveXErrors() {
  XSetErrorHandler(ignoreProtocolError);
  XSetIOErrorHandler(quietConnectionError);
  // The connection is SDL's: a hidden window tells which it is.
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
  if (!probe) return -1;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  int fd = -1;
  if (SDL_GetWindowWMInfo(probe, &info) && info.subsystem == SDL_SYSWM_X11) {
    XSetIOErrorExitHandler(info.info.x11.display, abandonDisplay, nullptr);
    fd = ConnectionNumber(info.info.x11.display);
  }
  SDL_DestroyWindow(probe);
  return fd;
}

/// After the display is lost: every request gets no window, and nothing
/// touches SDL or Xlib again.
[[noreturn]] void serveWithoutDisplay(GraphicsThread& g) {
  setState(VideoState::lost);
  for (;;) {
    std::vector<OpenRequest*> pending;
    {
      std::unique_lock lock(g.mutex);
      g.changed.wait(lock, [&] { return !g.requests.empty(); });
      pending.assign(g.requests.begin(), g.requests.end());
      g.requests.clear();
      for (OpenRequest* request : pending) request->done = true;
    }
    g.changed.notify_all();
  }
}

void serveRequests(GraphicsThread& g, bool videoReady) {
  for (;;) {
    if (g.displayLost) return;  // what is left is answered without the display
    OpenRequest* request;
    {
      std::lock_guard lock(g.mutex);
      if (g.requests.empty()) return;
      request = g.requests.front();
      g.requests.pop_front();
    }
    std::shared_ptr<SharedCanvas> result;
    g.serving = request;
    if (videoReady)
      result = openWindow(g, request->title);
    else
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, messageBoxTitle, "Window registration failed", nullptr);
    g.serving = nullptr;
    {
      std::lock_guard lock(g.mutex);
      request->result = result;
      request->done = true;
    }
    g.changed.notify_all();
  }
}

void handleWindowEvent(GraphicsThread& g, const SDL_WindowEvent& event) {
  WindowEntry* entry = findWindow(g, event.windowID);
  if (!entry) return;  // a window already closed
  switch (event.event) {
  case SDL_WINDOWEVENT_EXPOSED:
  case SDL_WINDOWEVENT_SHOWN:
  case SDL_WINDOWEVENT_SIZE_CHANGED:
  case SDL_WINDOWEVENT_RESTORED:
  case SDL_WINDOWEVENT_MAXIMIZED:
    present(g, *entry, true);
    break;
  case SDL_WINDOWEVENT_CLOSE:
    // Only this window goes; its canvas stays, so later drawing is harmless.
    SDL_DestroyWindow(entry->window);
    entry->window = nullptr;
    break;
  default:
    break;
  }
}

/// Keys typed in a window go to the dialogue as the terminal would send them.
void forwardKey(GraphicsThread& g, const SDL_Event& event) {
  void (*handler)(std::string_view) = g.keysTyped.load();
  if (!handler) return;
  if (event.type == SDL_TEXTINPUT) {
    handler(event.text.text);
    return;
  }
  switch (event.key.keysym.sym) {
  case SDLK_RETURN:
  case SDLK_KP_ENTER: handler("\r"); break;
  case SDLK_BACKSPACE: handler("\x7f"); break;
  case SDLK_ESCAPE: handler("\x1b"); break;
  default: break;
  }
}

/// Waits until the X connection has something, the main thread wakes us, or
/// the period ends. Without the connection's descriptor (another windowing
/// system) a short period keeps the windows served.
void waitForWork(GraphicsThread& g, int displayFd) {
  pollfd p[2] = {{g.wakePipe[0], POLLIN, 0}, {displayFd, POLLIN, 0}};
  int r = poll(p, displayFd >= 0 ? 2 : 1, displayFd >= 0 ? wakeUpPeriodMs : 15);
  if (r > 0 && (p[0].revents & POLLIN)) {
    char drained[64];
    while (read(g.wakePipe[0], drained, sizeof drained) > 0) {
    }
  }
}

void runGraphicsThread() {
  GraphicsThread& g = graphics();
  bool x11 = hasEnv("DISPLAY");
  bool wayland = hasEnv("WAYLAND_DISPLAY");
  if (!x11 && !wayland) {
    setState(VideoState::noDisplay);
    return;
  }
  // Only windowing systems: never a driver that takes the whole screen, and
  // never the silent offscreen driver.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    setState(VideoState::failed);
    for (;;) {
      {
        std::unique_lock lock(g.mutex);
        g.changed.wait(lock, [&] { return !g.requests.empty(); });
      }
      serveRequests(g, false);
    }
  }
  // The text of keys typed in a window, for the dialogue.
  SDL_StartTextInput();
  const bool onX11 = std::string_view(SDL_GetCurrentVideoDriver()) == "x11";
  const int displayFd = onX11 ? surviveXErrors() : -1;
  // Done here, in the background, so that the first window does not wait.
  if (onX11 && !windowManagerRuns()) g.framesProbed = true;
  setState(VideoState::ready);
  // This thread never sleeps inside SDL: SDL would wake it through a second
  // X connection of its own, which no handler of ours guards. It sleeps in
  // poll on the connection and on our pipe, and takes the events after.
  while (!g.displayLost) {
    g.wakeQueued = false;
    serveRequests(g, true);
    for (WindowEntry& entry : g.windows)
      if (entry.window && !g.displayLost) present(g, entry, false);
    for (SDL_Event event; !g.displayLost && SDL_PollEvent(&event);) {
      if (event.type == SDL_WINDOWEVENT) handleWindowEvent(g, event.window);
      else if (event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT) forwardKey(g, event);
      // Mouse and quit events are ignored.
    }
    if (!g.displayLost) waitForWork(g, displayFd);
  }
  serveWithoutDisplay(g);
}

void wakeGraphicsThread() {
  GraphicsThread& g = graphics();
  if (g.wakeQueued.exchange(true)) return;  // one wake-up serves any number of requests
  if (g.wakePipe[1] < 0 || write(g.wakePipe[1], "w", 1) != 1) g.wakeQueued = false;
}

}  // namespace

void startGraphicsThread() {
  GraphicsThread& g = graphics();
  {
    std::lock_guard lock(g.mutex);
    if (g.state != VideoState::notStarted) return;
    g.state = VideoState::starting;
  }
  if (pipe2(g.wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) g.wakePipe[0] = g.wakePipe[1] = -1;
  // Signals go to the dialogue's thread, whose waits they must interrupt
  // (Ctrl-Z and fg show its line again): the graphics thread blocks them all.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  std::thread(runGraphicsThread).detach();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

std::shared_ptr<SharedCanvas> openPlotWindow(std::string_view utf8Title) {
  startGraphicsThread();
  GraphicsThread& g = graphics();
  OpenRequest request{std::string(utf8Title), nullptr, false};
  VideoState state;
  {
    std::unique_lock lock(g.mutex);
    // A display that accepts the connection but never answers is caught here.
    g.changed.wait_for(lock, startTimeout, [&] { return g.state != VideoState::starting; });
    state = g.state;
    if (state != VideoState::ready && state != VideoState::failed) return nullptr;  // none, lost or not answering
    g.requests.push_back(&request);
  }
  if (state == VideoState::ready) wakeGraphicsThread();
  else g.changed.notify_all();
  std::unique_lock lock(g.mutex);
  g.changed.wait(lock, [&] { return request.done; });
  return request.result;
}

void drawInPlotWindow(SharedCanvas& window, const std::function<void(Canvas&)>& draw) {
  {
    std::lock_guard lock(window.mutex);
    draw(window.canvas);
    window.dirty = true;
  }
  GraphicsThread& g = graphics();
  {
    std::lock_guard lock(g.mutex);
    if (g.state != VideoState::ready) return;  // a lost display repaints nothing
  }
  wakeGraphicsThread();
}

bool isGraphicsDisplayLost() { return graphics().displayLost; }

void forwardWindowKeys(void (*handler)(std::string_view utf8)) { graphics().keysTyped = handler; }

