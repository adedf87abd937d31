#pragma once
// Runs the real program on a pseudo-terminal (or over pipes) as a user would.

#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <vector>

struct ProgramRun {
  pid_t pid = -1;
  int master = -1;
  int slave = -1;       ///< held open so that the terminal's modes can be read
  pid_t keeper = -1;    ///< session leader that holds the terminal while the program runs
  int statusPipe = -1;  ///< the keeper reports the program's status here
  termios modesAtExit{};
  std::string output;   ///< everything the program wrote, escapes included
  size_t searchFrom = 0;
  int status = -1;      ///< exit status, or 128 + signal, once ended
};

/// A fresh folder under the test's temporary directory.
std::string makeTempFolder();

/// A fresh folder that every user may enter and write (for runs as nobody).
std::string makeFolderForAnyUser();

/// Writes `bytes` to `folder`/`name`.
void writeFile(const std::string& folder, const std::string& name, std::string_view bytes);
std::string readFile(const std::string& path);

/// Starts the program in `folder` on a new 80 × 24 pseudo-terminal. `env`
/// entries (NAME=VALUE) are added to a plain environment without a display.
/// With `outputFile`, standard output goes there instead (the input and the
/// error output stay on the terminal).
ProgramRun startProgram(const std::string& folder, const std::vector<std::string>& env = {},
                        const std::string& outputFile = "");

/// Waits until `text` appears after the last match; false on timeout or exit.
bool waitForOutput(ProgramRun& run, std::string_view text, int timeoutMs = 10000);

void typeKeys(ProgramRun& run, std::string_view keys);

/// Reads the rest of the output and reaps the program; its exit status, or
/// 128 + the signal that ended it, or -1 after the timeout (then killed).
int waitForExit(ProgramRun& run, int timeoutMs = 10000);

/// The modes of the program's terminal as they stand now, or as the program
/// left them once it has ended.
termios terminalModes(const ProgramRun& run);

struct PipedRun {
  std::string output;
  int status = -1;
  long peakMemoryKb = 0;  ///< the program's peak resident memory
};

/// Runs the program with `input` as its standard input and its output into
/// a pipe: no terminal and, unless `env` names one, no display.
/// With `asNobody`, a root test run drops to the user nobody (65534) first,
/// for whom file permissions hold; `folder` must then be open to any user
/// (makeFolderForAnyUser). An ordinary user runs as itself.
PipedRun runPiped(const std::string& folder, std::string_view input, const std::vector<std::string>& env = {},
                  bool asNobody = false);

struct VirtualDisplay {
  pid_t pid = -1;
  std::string name;  ///< ":N", empty when Xvfb did not start
};

/// For a child the test forked: ends it when the test's process ends, even
/// after a failed assertion left it running.
void endWithTheTest();

bool isXvfbInstalled();

/// Starts Xvfb on a free display number: 1920 × 1080 unless told, no window manager.
VirtualDisplay startVirtualDisplay(int width = 1920, int height = 1080);
void stopVirtualDisplay(VirtualDisplay& display);
