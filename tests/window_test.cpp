// The plot's windows on a real X server (Xvfb, started here), and the run
// with no display at all.
#include "tests/pty_session.h"
#include "tests/worked_example.h"
#include "png/png_image.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

/// Windows whose name starts with `prefix`, at any depth (a window manager
/// puts them inside frames of its own), in stacking order.
void findNamed(Display* x, Window parentWindow, const std::string& prefix, std::vector<Window>& found) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(x, parentWindow, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) {
    // SDL names its windows in UTF-8, which XFetchName does not return.
    XTextProperty name{};
    if (XGetTextProperty(x, children[i], &name, XInternAtom(x, "_NET_WM_NAME", False)) && name.value) {
      std::string text(reinterpret_cast<char*>(name.value), name.nitems);
      if (text.rfind(prefix, 0) == 0) found.push_back(children[i]);
      XFree(name.value);
    }
    findNamed(x, children[i], prefix, found);
  }
  if (children) XFree(children);
}

std::vector<Window> windowsNamed(Display* x, const std::string& prefix) {
  std::vector<Window> found;
  findNamed(x, DefaultRootWindow(x), prefix, found);
  return found;
}

/// The window's pixel as 0xRRGGBB, read back from the X server.
uint32_t readPixel(Display* x, Window w, int px, int py) {
  XImage* image = XGetImage(x, w, px, py, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xffffffff;
  uint32_t value = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xffffff;
  XDestroyImage(image);
  return value;
}

/// The pixel once it shows `expected`, or what it shows after a generous
/// wait: the picture reaches the screen shortly after the plot returns.
uint32_t pixelAt(Display* x, Window w, int px, int py, uint32_t expected) {
  uint32_t value = readPixel(x, w, px, py);
  for (int i = 0; i < 250 && value != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    value = readPixel(x, w, px, py);
  }
  return value;
}

void closeLikeAUser(Display* x, Window w) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, w, False, NoEventMask, &event);
  XFlush(x);
}

constexpr uint32_t blue = 0x5454fc, red = 0xa80000, green = 0x54fc54, black = 0;

struct WindowsTest : ::testing::Test {
  VirtualDisplay xvfb = startVirtualDisplay();
  std::string folder = makeTempFolder();
  void SetUp() override {
    if (!isXvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (./dev.sh installs it)";
    ASSERT_FALSE(xvfb.name.empty()) << "Xvfb did not start";
    writeFile(folder, "trave.txt", workedExampleFile);
  }
  /// Types the worked example's name and finds its one window once the question shows.
  void plotWorkedExample(Display* x, ProgramRun& run, std::vector<Window>& windows) {
    ASSERT_TRUE(waitForOutput(run, " Nome file dei dati di input = ")) << run.output;
    typeKeys(run, "trave.txt\r");
    // Generous: the first window of a fresh machine may wait for its session bus.
    ASSERT_TRUE(waitForOutput(run, "(Y/N) :", 30000)) << run.output;
    windows = windowsNamed(x, "Dominio N-M - Trave T1");
    ASSERT_EQ(windows.size(), 1u) << run.output;
  }
  void TearDown() override {
    stopVirtualDisplay(xvfb);
    std::system(("rm -rf '" + folder + "'").c_str());
  }
};

TEST_F(WindowsTest, EachCycleOpensAWindowThatStaysOpen) {
  Display* x = XOpenDisplay(xvfb.name.c_str());
  ASSERT_NE(x, nullptr);
  // A window may vanish between listing and reading it: not an error here.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

  ProgramRun run = startProgram(folder, {"DISPLAY=" + xvfb.name});
  const std::string title = "Dominio N-M - Trave T1";
  for (int cycle = 1; cycle <= 2; ++cycle) {
    ASSERT_TRUE(waitForOutput(run, " Nome file dei dati di input = "));
    typeKeys(run, "trave.txt\r");
    ASSERT_TRUE(waitForOutput(run, "(Y/N) :"));
    // The window is shown before the question, with its picture.
    std::vector<Window> windows = windowsNamed(x, title);
    ASSERT_EQ(windows.size(), static_cast<size_t>(cycle)) << run.output;
    // Earlier windows stay open (under the newest, which shows the picture).
    for (Window w : windows) {
      XWindowAttributes attributes{};
      XGetWindowAttributes(x, w, &attributes);
      EXPECT_EQ(attributes.map_state, IsViewable);
    }
    // Plain Xvfb: a 1920 × 1080 canvas, origin (1437, 539). Stacking order
    // puts the newest window last.
    {
      Window w = windows.back();
      EXPECT_EQ(pixelAt(x, w, 100, 539, blue), blue);
      EXPECT_EQ(pixelAt(x, w, 1437, 900, blue), blue);
      EXPECT_EQ(pixelAt(x, w, 1765, 539 - 24, red), red);   // P1
      EXPECT_EQ(pixelAt(x, w, 1037, 539 - 200, green), green);  // the design point's cross
      EXPECT_EQ(pixelAt(x, w, 1300, 1000, black), black);
    }
    if (cycle == 1) typeKeys(run, "y\r");
  }
  // Closing a window does not end the program.
  closeLikeAUser(x, windowsNamed(x, title).front());
  for (int i = 0; i < 100 && windowsNamed(x, title).size() != 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(windowsNamed(x, title).size(), 1u);
  typeKeys(run, "n\r");
  ASSERT_TRUE(waitForOutput(run, "chiudere il programma."));
  typeKeys(run, "\r");
  EXPECT_EQ(waitForExit(run), 0);
  EXPECT_EQ(run.output.find("Scheda grafica"), std::string::npos);

  XCloseDisplay(x);
}

/// Whether a window manager has announced itself on the root window.
bool windowManagerRuns(Display* x) {
  Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data);
  if (data) XFree(data);
  return count > 0;
}

/// Starts openbox on the display; its process id.
pid_t startWindowManager(const std::string& display) {
  // One window manager at a time on the machine: two openbox instances
  // started together (on two displays, by two tests run in parallel) were
  // seen to leave one client's window unmapped for good.
  static int lock = -1;
  if (lock >= 0) close(lock);  // the test before in this process is over
  lock = open((std::filesystem::temp_directory_path() / "dominio-mn-openbox.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  if (lock >= 0) flock(lock, LOCK_EX);
  pid_t manager = fork();
  if (manager == 0) {
    endWithTheTest();
    setenv("DISPLAY", display.c_str(), 1);
    int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    dup2(devNull, 2);
    execlp("openbox", "openbox", static_cast<char*>(nullptr));
    _exit(127);
  }
  return manager;
}

/// Whether the window manager announced itself on the display within five seconds.
bool awaitWindowManager(Display* x) {
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  for (int i = 0; i < 250 && !windowManagerRuns(x); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return windowManagerRuns(x);
}

TEST_F(WindowsTest, UnderAWindowManagerTheCanvasIsTheMaximisedClientArea) {
  pid_t manager = startWindowManager(xvfb.name);
  Display* x = XOpenDisplay(xvfb.name.c_str());
  ASSERT_NE(x, nullptr);
  ASSERT_TRUE(awaitWindowManager(x)) << "openbox did not start";

  ProgramRun run = startProgram(folder, {"DISPLAY=" + xvfb.name});
  std::vector<Window> windows;
  plotWorkedExample(x, run, windows);
  if (HasFatalFailure()) return;
  // openbox: no task bar, a title bar of 19 pixels above the maximised client area.
  XWindowAttributes attributes{};
  XGetWindowAttributes(x, windows[0], &attributes);
  EXPECT_EQ(attributes.width, 1920);
  EXPECT_EQ(attributes.height, 1061);
  EXPECT_EQ(pixelAt(x, windows[0], 100, 1060 / 2, blue), blue);
  typeKeys(run, "n\r\r");
  EXPECT_EQ(waitForExit(run), 0);
  XCloseDisplay(x);
  kill(manager, SIGTERM);
  waitpid(manager, nullptr, 0);
}

TEST_F(WindowsTest, TheBatchPictureIsTheWindowPixelForPixel) {
  Display* x = XOpenDisplay(xvfb.name.c_str());
  ASSERT_NE(x, nullptr);
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  ProgramRun run = startProgram(folder, {"DISPLAY=" + xvfb.name});
  std::vector<Window> windows;
  plotWorkedExample(x, run, windows);
  if (HasFatalFailure()) return;
  ASSERT_EQ(pixelAt(x, windows[0], 1037, 539 - 200, green), green);  // the picture has reached the screen
  XImage* image = XGetImage(x, windows[0], 0, 0, 1920, 1080, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);

  std::string pictures = folder + "/png";
  ASSERT_EQ(mkdir(pictures.c_str(), 0755), 0);
  std::string command = "cd '" + folder + "' && '" BATCH_PATH "' --png png trave.txt > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  RgbImage png = decodePngRgb(readFile(pictures + "/trave.png"));
  ASSERT_TRUE(png.decoded);
  ASSERT_EQ(png.width, 1920);
  ASSERT_EQ(png.height, 1080);
  long different = 0;
  for (int py = 0; py < 1080; ++py)
    for (int px = 0; px < 1920; ++px) {
      uint32_t window = static_cast<uint32_t>(XGetPixel(image, px, py)) & 0xffffff;
      if (window != png.pixels[static_cast<size_t>(py) * 1920 + static_cast<size_t>(px)] && different++ < 5)
        ADD_FAILURE() << "pixel " << px << ", " << py << ": window " << std::hex << window << ", picture "
                      << png.pixels[static_cast<size_t>(py) * 1920 + static_cast<size_t>(px)];
    }
  EXPECT_EQ(different, 0);
  XDestroyImage(image);
  typeKeys(run, "n\r\r");
  EXPECT_EQ(waitForExit(run), 0);
  XCloseDisplay(x);
}

/// Runs xdotool on the test's display.
int xdotool(const std::string& display, const std::string& arguments) {
  return std::system(("DISPLAY=" + display + " xdotool " + arguments + " >/dev/null 2>&1").c_str());
}

TEST_F(WindowsTest, WindowsClosedOrDestroyedByOthersEndNothing) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  Display* x = XOpenDisplay(xvfb.name.c_str());
  ASSERT_NE(x, nullptr);
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  ProgramRun run = startProgram(folder, {"DISPLAY=" + xvfb.name});
  const std::string title = "Dominio N-M - Trave T1";
  for (int cycle = 1; cycle <= 4; ++cycle) {
    ASSERT_TRUE(waitForOutput(run, " Nome file dei dati di input = "));
    typeKeys(run, "trave.txt\r");
    ASSERT_TRUE(waitForOutput(run, "(Y/N) :"));
    if (cycle < 4) typeKeys(run, "y\r");
  }
  std::vector<Window> windows = windowsNamed(x, title);
  ASSERT_EQ(windows.size(), 4u);
  // Another client destroys the newest and the oldest; the user closes the
  // others in quick succession, the last twice.
  xdotool(xvfb.name, "windowclose " + std::to_string(windows.back()));
  xdotool(xvfb.name, "windowclose " + std::to_string(windows.front()));
  closeLikeAUser(x, windows[1]);
  closeLikeAUser(x, windows[2]);
  closeLikeAUser(x, windows[2]);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  typeKeys(run, "y\r");
  ASSERT_TRUE(waitForOutput(run, " Nome file dei dati di input = ")) << run.output;
  typeKeys(run, "trave.txt\r");
  ASSERT_TRUE(waitForOutput(run, "(Y/N) :")) << run.output;
  EXPECT_EQ(windowsNamed(x, title).size(), 1u);
  typeKeys(run, "n\r\r");
  EXPECT_EQ(waitForExit(run), 0);
  EXPECT_EQ(run.output.find("X Error"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Scheda grafica"), std::string::npos);
  XCloseDisplay(x);
}

TEST_F(WindowsTest, ALostDisplayLeavesTheDialogueGoingOn) {
  // The connection killed by another client, or the server gone: at the
  // question and at the file-name prompt.
  for (const char* how : {"windowkill", "server"}) {
    SCOPED_TRACE(how);
    if (std::string(how) == "windowkill" && std::system("command -v xdotool >/dev/null 2>&1") != 0) continue;
    VirtualDisplay display = startVirtualDisplay();
    ASSERT_FALSE(display.name.empty());
    Display* x = XOpenDisplay(display.name.c_str());
    ASSERT_NE(x, nullptr);
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    ProgramRun run = startProgram(folder, {"DISPLAY=" + display.name});
    ASSERT_TRUE(waitForOutput(run, " Nome file dei dati di input = "));
    typeKeys(run, "trave.txt\r");
    ASSERT_TRUE(waitForOutput(run, "(Y/N) :"));
    std::vector<Window> windows = windowsNamed(x, "Dominio N-M - Trave T1");
    ASSERT_EQ(windows.size(), 1u);
    XCloseDisplay(x);
    if (std::string(how) == "server") {
      typeKeys(run, "y\r");
      ASSERT_TRUE(waitForOutput(run, " Nome file dei dati di input = "));
      stopVirtualDisplay(display);
    } else {
      xdotool(display.name, "windowkill " + std::to_string(windows[0]));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    if (std::string(how) != "server") {
      typeKeys(run, "y\r");
      ASSERT_TRUE(waitForOutput(run, " Nome file dei dati di input = ")) << run.output;
    }
    for (int cycle = 0; cycle < 2; ++cycle) {
      typeKeys(run, "trave.txt\r");
      ASSERT_TRUE(waitForOutput(run, " Impossibile entrare in ambiante grafico")) << run.output;
      ASSERT_TRUE(waitForOutput(run, "(Y/N) :"));
      typeKeys(run, cycle == 0 ? "y\r" : "n\r\r");
    }
    EXPECT_EQ(waitForExit(run), 0) << run.output;
    const std::string lost = "si \xc3\xa8 interrotto";
    size_t told = run.output.find(lost);
    EXPECT_NE(told, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(lost, told + 1), std::string::npos) << "told once";
    EXPECT_EQ(run.output.find("X connection"), std::string::npos) << run.output;
    stopVirtualDisplay(display);
  }
}

// The server dies with several windows open: the dialogue goes on all the same.
TEST_F(WindowsTest, AServerThatDiesUnderManyWindowsEndsNothing) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    VirtualDisplay display = startVirtualDisplay();
    ASSERT_FALSE(display.name.empty());
    ProgramRun run = startProgram(folder, {"DISPLAY=" + display.name});
    for (int cycle = 0; cycle < 5; ++cycle) {
      ASSERT_TRUE(waitForOutput(run, " Nome file dei dati di input = ")) << run.output;
      typeKeys(run, "trave.txt\r");
      ASSERT_TRUE(waitForOutput(run, "(Y/N) :", 30000)) << run.output;
      if (cycle < 4) typeKeys(run, "y\r");
    }
    // Killed outright, as a crash would: no goodbye to its clients.
    kill(display.pid, attempt == 0 ? SIGTERM : SIGKILL);
    stopVirtualDisplay(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(300 * attempt));
    typeKeys(run, "y\r");
    ASSERT_TRUE(waitForOutput(run, " Nome file dei dati di input = ")) << run.output;
    typeKeys(run, "trave.txt\r");
    ASSERT_TRUE(waitForOutput(run, "(Y/N) :")) << run.output;
    typeKeys(run, "n\r\r");
    EXPECT_EQ(waitForExit(run), 0) << run.output;
  }
}

// The plot window takes the focus: what the user types there answers the dialogue.
TEST_F(WindowsTest, KeysTypedInAPlotWindowGoToTheDialogue) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
  pid_t manager = startWindowManager(xvfb.name);
  Display* x = XOpenDisplay(xvfb.name.c_str());
  ASSERT_NE(x, nullptr);
  ASSERT_TRUE(awaitWindowManager(x)) << "openbox did not start";
  ProgramRun run = startProgram(folder, {"DISPLAY=" + xvfb.name});
  std::vector<Window> windows;
  plotWorkedExample(x, run, windows);
  if (HasFatalFailure()) return;
  const std::string window = std::to_string(windows[0]);
  ASSERT_EQ(xdotool(xvfb.name, "windowactivate --sync " + window), 0);
  // Enter, and a name mended with Esc and Backspace, all typed in the window.
  xdotool(xvfb.name, "type --delay 30 y");
  xdotool(xvfb.name, "key Return");
  ASSERT_TRUE(waitForOutput(run, " Nome file dei dati di input = ")) << run.output;
  xdotool(xvfb.name, "type --delay 30 sbagliato");
  xdotool(xvfb.name, "key Escape");
  xdotool(xvfb.name, "type --delay 30 travx");
  xdotool(xvfb.name, "key BackSpace");
  xdotool(xvfb.name, "type --delay 30 e.txt");
  xdotool(xvfb.name, "key Return");
  EXPECT_TRUE(waitForOutput(run, "(Y/N) :", 30000)) << run.output;
  EXPECT_EQ(windowsNamed(x, "Dominio N-M - Trave T1").size(), 2u) << run.output;
  typeKeys(run, "n\r\r");
  EXPECT_EQ(waitForExit(run), 0) << run.output;
  XCloseDisplay(x);
  kill(manager, SIGTERM);
  waitpid(manager, nullptr, 0);
}

TEST_F(WindowsTest, AScreenTooWideForTheWindowLibraryGetsTheWidestWindowItTakes) {
  VirtualDisplay wide = startVirtualDisplay(17000, 120);
  ASSERT_FALSE(wide.name.empty());
  Display* x = XOpenDisplay(wide.name.c_str());
  ASSERT_NE(x, nullptr);
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  ProgramRun run = startProgram(folder, {"DISPLAY=" + wide.name});
  std::vector<Window> windows;
  plotWorkedExample(x, run, windows);
  if (HasFatalFailure()) return;
  XWindowAttributes attributes{};
  XGetWindowAttributes(x, windows[0], &attributes);
  EXPECT_EQ(attributes.width, 16384);
  EXPECT_EQ(attributes.height, 120);
  EXPECT_EQ(run.output.find("Scheda grafica"), std::string::npos) << run.output;
  typeKeys(run, "n\r\r");
  EXPECT_EQ(waitForExit(run), 0);
  XCloseDisplay(x);
  stopVirtualDisplay(wide);
}

TEST_F(WindowsTest, ThirtyWindowsHoldAboutTenMegabytesEach) {
  auto cycles = [](int count) {
    std::string input;
    for (int i = 1; i <= count; ++i) input += i < count ? "trave.txt\ny\n" : "trave.txt\nn\n";
    return input;
  };
  PipedRun one = runPiped(folder, cycles(1), {"DISPLAY=" + xvfb.name});
  PipedRun thirty = runPiped(folder, cycles(30), {"DISPLAY=" + xvfb.name});
  ASSERT_EQ(one.status, 0);
  ASSERT_EQ(thirty.status, 0);
  EXPECT_EQ(thirty.output.find("Scheda grafica"), std::string::npos);
  // A 1920 × 1080 canvas (2 MB) and SDL's window surface (8 MB) per window.
  long perWindowKb = (thirty.peakMemoryKb - one.peakMemoryKb) / 29;
  EXPECT_LT(perWindowKb, 12 * 1024) << one.peakMemoryKb << " -> " << thirty.peakMemoryKb;
}

TEST_F(WindowsTest, InfiniteValuesArePlottedWithoutHarm) {
  std::string file = workedExampleFile;
  file.replace(file.find("1256"), 4, "1e999");  // bottom reinforcement: infinite nodes
  file.replace(file.find("-1000"), 5, "-1e999");
  writeFile(folder, "infinito.txt", file);
  PipedRun run = runPiped(folder, "infinito.txt\nn\n", {"DISPLAY=" + xvfb.name});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("Scheda grafica"), std::string::npos);
  EXPECT_NE(run.output.find("(Y/N) :"), std::string::npos);
  EXPECT_NE(readFile(folder + "/Dati Dominio N-M.csv").find("+Inf"), std::string::npos);
}

TEST_F(WindowsTest, EndingWhileTheGraphicsThreadIsBusyIsClean) {
  // The run ends while the first repaint is still going on, or while the
  // display connection is still being made (input ended at the prompt).
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(runPiped(folder, "trave.txt\nn\n", {"DISPLAY=" + xvfb.name}).status, 0) << "run " << i;
    EXPECT_EQ(runPiped(folder, "", {"DISPLAY=" + xvfb.name}).status, 2) << "run " << i;
  }
}

TEST(Windows, WithoutADisplayTheDialogueGoesOn) {
  std::string folder = makeTempFolder();
  writeFile(folder, "trave.txt", workedExampleFile);
  // No display at all, and a display name with no server behind it.
  for (std::vector<std::string> env : {std::vector<std::string>{}, {"DISPLAY=:65000"}}) {
    SCOPED_TRACE(env.empty() ? "no display" : env[0]);
    auto start = std::chrono::steady_clock::now();
    PipedRun run = runPiped(folder, "trave.txt\ny\ntrave.txt\nn\n", env);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 0);
    const std::string failure =
        " Scheda grafica - Rilevato errore di codice: -11 .\n Impossibile entrare in ambiante grafico\n"
        " Desideri verificare un'altra sezione? (Y/N) :";
    size_t first = run.output.find(failure);
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(failure, first + 1), std::string::npos);
    EXPECT_EQ(run.output.find("Error: Not in graphics mode"), std::string::npos);
    EXPECT_LT(elapsed, std::chrono::seconds(5));
  }
  std::system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace
