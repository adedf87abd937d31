#include "terminal/console.h"

#include "base/text_encoding.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

struct ConsoleState {
  bool outIsTerminal = false;
  bool inIsTerminal = false;
  bool utf8 = true;
  bool rawMode = false;
  volatile sig_atomic_t coloursSet = 0;
  bool outputBroken = false;
  std::string outputFailure;  // the cause of the failed write
  volatile sig_atomic_t atLineStart = 1;  // so a run ends with its cursor on a fresh line
  termios original{};
  termios raw{};
  std::string pending;       // output not yet written
  std::string input;         // bytes read from a redirected input
  size_t inputPos = 0;
  bool inputAtEnd = false;
  int pushedBack = -1;       // a key byte read after Esc that belongs to the next key
  // The current line as written (escapes included) and the colours in force at
  // its start: after Ctrl-Z and fg the line is shown again from these.
  std::string currentLine;
  std::string lineStartColours;
  std::string textColour, backgroundColour;
  volatile sig_atomic_t resumed = 0;
  int echoFd = -1;           // the terminal, when the input is one and the output is not
  size_t echoedCount = 0;    // characters echoed there on the current line
  // Keys typed elsewhere (in a plot window) come in through this pipe, read
  // with the terminal's own; written from any thread.
  int typedElsewhere[2] = {-1, -1};
};

ConsoleState console;

constexpr char resetColours[] = "\x1b[0m";
// PC palette order to ANSI order: PC 1 is blue, ANSI 1 is red.
constexpr int ansiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

/// The terminal as the shell had it: its own colours, a line of its own,
/// its modes. Async-signal-safe: the signal handlers call it too.
void handTerminalBack(bool resetColour, bool endLine, int when) {
  if (console.coloursSet && resetColour) (void)!write(STDOUT_FILENO, resetColours, sizeof resetColours - 1);
  if (!console.atLineStart && endLine) (void)!write(STDOUT_FILENO, "\n", 1);
  if (console.rawMode) tcsetattr(STDIN_FILENO, when, &console.original);
}

void restoreFromSignal(int sig) {
  // Put the modes back and die as asked.
  handTerminalBack(console.outIsTerminal, console.outIsTerminal, TCSAFLUSH);
  signal(sig, SIG_DFL);
  raise(sig);
}

void suspendFromSignal(int) {
  // Ctrl-Z: hand the shell its terminal back, then stop.
  handTerminalBack(console.outIsTerminal, console.outIsTerminal, TCSADRAIN);
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
}

void resumeFromSignal(int) {
  // Keys typed meanwhile stay; the main thread shows its line again.
  if (console.rawMode) tcsetattr(STDIN_FILENO, TCSANOW, &console.raw);
  console.resumed = 1;
  signal(SIGTSTP, suspendFromSignal);
}

void restoreAtExit() {
  if (!console.outputBroken && !console.pending.empty()) {
    // Best effort: the run is ending anyway.
    (void)!write(STDOUT_FILENO, console.pending.data(), console.pending.size());
    console.pending.clear();
  }
  restoreConsole();
}

void appendLatin1(std::string& out, unsigned char c) {
  if (c < 0x20 || (c >= 0x7f && c < 0xa0)) c = '?';
  if (console.utf8) appendLatin1AsUtf8(out, c);
  else out += static_cast<char>(c);
}

/// Bytes for the terminal, kept also as part of the current line.
void emitToTerminal(std::string_view bytes) {
  console.pending += bytes;
  if (console.outIsTerminal) console.currentLine += bytes;
}

void writeEscape(const std::string& sequence) {
  if (!console.outIsTerminal) return;
  emitToTerminal(sequence);
}

/// After fg: the line in hand, prompt and typed text, again in their colours.
void showLineAgainIfResumed() {
  if (!console.resumed) return;
  console.resumed = 0;
  if (!console.outIsTerminal || console.atLineStart) return;
  console.pending += "\r" + console.lineStartColours + console.currentLine;
  flushConsole();
}

/// Echo for a terminal input whose output goes elsewhere (a pipe, a file).
void echoToTerminal(std::string_view bytes) {
  if (console.echoFd >= 0) (void)!write(console.echoFd, bytes.data(), bytes.size());
}

/// Takes the echo back once the line is done: the output shows the finished line.
void eraseEcho() {
  for (; console.echoedCount > 0; --console.echoedCount) echoToTerminal("\b \b");
}

// --- input -------------------------------------------------------------------

/// One byte from the input, or -1 at its end (or on a read error, which at a
/// keyboard can only mean it is gone). Waits at most timeoutMs when >= 0.
int readInputByte(int timeoutMs = -1) {
  if (!console.inIsTerminal) {
    if (console.inputPos < console.input.size())
      return static_cast<unsigned char>(console.input[console.inputPos++]);
    if (console.inputAtEnd) return -1;
    char chunk[4096];
    for (;;) {
      ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        console.inputAtEnd = true;
        return -1;
      }
      console.input.assign(chunk, static_cast<size_t>(n));
      console.inputPos = 1;
      return static_cast<unsigned char>(chunk[0]);
    }
  }
  if (console.pushedBack >= 0) return std::exchange(console.pushedBack, -1);
  showLineAgainIfResumed();
  unsigned char c;
  for (;;) {
    pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {console.typedElsewhere[0], POLLIN, 0}};
    int r = poll(p, console.typedElsewhere[0] >= 0 ? 2 : 1, timeoutMs);
    if (r < 0 && errno == EINTR) {
      showLineAgainIfResumed();
      continue;
    }
    if (r == 0) return -2;  // nothing came in time
    if (r > 0 && (p[1].revents & POLLIN) && read(console.typedElsewhere[0], &c, 1) == 1) return c;
    if (r > 0 && !p[0].revents) continue;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) {
      showLineAgainIfResumed();
      continue;
    }
    return -1;
  }
}

enum class KeyKind { character, control, escape, sequence, end };

struct Key {
  KeyKind kind;
  unsigned char byte = 0;  // ISO 8859-1 character or control byte
};

/// Decodes a UTF-8 sequence whose lead byte is `lead` into ISO 8859-1, "?"
/// when the character has no byte there or the sequence is malformed.
unsigned char decodeUtf8(int lead, int timeoutMs) {
  int more = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : 1;
  if (lead < 0xc2 || lead > 0xf4) return '?';
  unsigned code = static_cast<unsigned>(lead) & (0x3fu >> more);
  for (int i = 0; i < more; ++i) {
    int c = readInputByte(timeoutMs);
    if (c < 0) return '?';
    if ((c & 0xc0) != 0x80) {
      // Not a continuation: give the byte back (redirected input only).
      if (!console.inIsTerminal) --console.inputPos;
      return '?';
    }
    code = (code << 6) | (static_cast<unsigned>(c) & 0x3f);
  }
  return code < 0x100 ? static_cast<unsigned char>(code) : '?';
}

Key readKey() {
  int c = readInputByte();
  if (c < 0) return {KeyKind::end};
  if (c == 0x1b && console.inIsTerminal) {
    int next = readInputByte(50);
    if (next == -2) return {KeyKind::escape};
    if (next < 0) return {KeyKind::end};
    if (next == '[') {
      int b = readInputByte(50);
      // The Linux console's F1 to F5: ESC [ [ and one letter.
      if (b == '[') {
        (void)readInputByte(50);
        return {KeyKind::sequence};
      }
      // CSI: parameters, then one final byte from '@' to '~'.
      while (b >= 0 && !(b >= 0x40 && b <= 0x7e)) b = readInputByte(50);
      return {KeyKind::sequence};
    }
    if (next == 'O') {
      (void)readInputByte(50);
      return {KeyKind::sequence};
    }
    // Only "[" and "O" begin a key sequence: this was the Esc key, and the
    // byte (typed at once, or pasted) is the next key.
    console.pushedBack = next;
    return {KeyKind::escape};
  }
  if (c < 0x20 || c == 0x7f) return {KeyKind::control, static_cast<unsigned char>(c)};
  if (c >= 0x80 && console.utf8)
    return {KeyKind::character, decodeUtf8(c, console.inIsTerminal ? 50 : -1)};
  return {KeyKind::character, static_cast<unsigned char>(c)};
}

TypedLine readRedirectedLine() {
  TypedLine line;
  bool any = false;
  for (;;) {
    Key key = readKey();
    if (key.kind == KeyKind::end) {
      line.inputEnded = !any;
      break;
    }
    any = true;
    if (key.kind == KeyKind::control && key.byte == '\n') break;
    line.text += static_cast<char>(key.byte);
  }
  if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
  if (!line.inputEnded) writeText(line.text);
  endLine();
  return line;
}

TypedLine readTerminalLine() {
  TypedLine line;
  for (;;) {
    if (!flushConsole()) {
      line.outputBroken = true;
      return line;
    }
    Key key = readKey();
    switch (key.kind) {
    case KeyKind::end:
      line.inputEnded = line.text.empty();
      eraseEcho();
      if (!console.outIsTerminal) writeText(line.text);
      endLine();
      return line;
    case KeyKind::escape:
      if (console.outIsTerminal)
        for (size_t i = 0; i < line.text.size(); ++i) emitToTerminal("\b \b");
      eraseEcho();
      line.text.clear();
      break;
    case KeyKind::sequence:
      break;
    case KeyKind::control:
      if (key.byte == '\r' || key.byte == '\n') {
        eraseEcho();
        if (!console.outIsTerminal) writeText(line.text);  // a transcript gets the finished line
        endLine();
        return line;
      }
      if (key.byte == 0x7f || key.byte == '\b') {
        if (!line.text.empty()) {
          line.text.pop_back();
          if (console.outIsTerminal) emitToTerminal("\b \b");
          if (console.echoedCount > 0) {
            echoToTerminal("\b \b");
            --console.echoedCount;
          }
        }
      } else if (key.byte == 0x04 && line.text.empty()) {
        line.inputEnded = true;
        endLine();
        return line;
      }
      break;
    case KeyKind::character:
      line.text += static_cast<char>(key.byte);
      if (console.outIsTerminal) {
        writeText(std::string_view(line.text).substr(line.text.size() - 1));
      } else if (console.echoFd >= 0) {
        std::string shown;
        appendLatin1(shown, key.byte);
        echoToTerminal(shown);
        ++console.echoedCount;
      }
      break;
    }
  }
}

}  // namespace

void startConsole() {
  // Only the character set comes from the environment; numbers are read
  // the same way whatever the locale.
  setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  bool plainAscii = codeset && std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
  console.utf8 = MB_CUR_MAX > 1 || plainAscii;

  console.outIsTerminal = isatty(STDOUT_FILENO);
  console.inIsTerminal = isatty(STDIN_FILENO);
  signal(SIGPIPE, SIG_IGN);  // a closed output shows up as EPIPE, reported as a failed write
  // A file-size limit makes the write fail (EFBIG) instead of killing the process.
  signal(SIGXFSZ, SIG_IGN);

  if (console.inIsTerminal && tcgetattr(STDIN_FILENO, &console.original) == 0) {
    termios& raw = console.raw;
    raw = console.original;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSANOW: keys typed before the program was ready are kept.
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) console.rawMode = true;
  }
  // Keys typed in the plot windows join the terminal's (a redirected input is
  // a script: nothing else types into it).
  if (console.inIsTerminal && pipe2(console.typedElsewhere, O_CLOEXEC | O_NONBLOCK) != 0)
    console.typedElsewhere[0] = console.typedElsewhere[1] = -1;
  // Typed keys stay visible when the output goes to a pipe or a file.
  if (console.inIsTerminal && !console.outIsTerminal)
    console.echoFd = open("/dev/tty", O_WRONLY | O_CLOEXEC | O_NOCTTY);
  // Our own ends go through endProcess; this covers a library that calls
  // exit(), such as Xlib when the X server goes away.
  std::atexit(restoreAtExit);
  struct sigaction action{};
  action.sa_handler = restoreFromSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &action, nullptr);
  if (console.rawMode) {
    action.sa_handler = suspendFromSignal;
    sigaction(SIGTSTP, &action, nullptr);
    action.sa_handler = resumeFromSignal;
    sigaction(SIGCONT, &action, nullptr);
  }
}

void typeIntoConsole(std::string_view utf8) {
  const int fd = console.typedElsewhere[1];
  if (fd < 0 || utf8.empty()) return;
  const std::string bytes = console.utf8 ? std::string(utf8) : utf8ToLatin1(utf8);
  // Never blocks the caller: keys beyond what the pipe holds are dropped.
  (void)!write(fd, bytes.data(), bytes.size());
}

void restoreConsole() {
  // The closing line end goes to a transcript too; nothing to a broken output.
  handTerminalBack(console.outIsTerminal && !console.outputBroken, !console.outputBroken, TCSAFLUSH);
  console.atLineStart = 1;
  console.coloursSet = 0;
  console.rawMode = false;
}

void endProcess(int status) {
  restoreAtExit();
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();  // _exit skips the check that exit would run
#endif
  _exit(status);
}

bool consoleOutputBroken() { return console.outputBroken; }

bool consoleUsesUtf8() { return console.utf8; }

std::string consoleFailure() { return console.outputFailure; }

bool flushConsole() {
  if (console.outputBroken) {
    console.pending.clear();
    return false;
  }
  size_t done = 0;
  while (done < console.pending.size()) {
    ssize_t n = write(STDOUT_FILENO, console.pending.data() + done, console.pending.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : EIO;
      console.outputBroken = true;
      console.outputFailure = std::strerror(err);
      console.pending.clear();
      return false;
    }
    done += static_cast<size_t>(n);
  }
  console.pending.clear();
  return true;
}

void clearScreen() {
  if (!console.outIsTerminal && !console.atLineStart) {
    // A transcript has no screen to clear: the next screen starts on a line of its own.
    console.pending += '\n';
    console.atLineStart = 1;
  }
  writeEscape("\x1b[2J\x1b[H");
  if (console.outIsTerminal) {
    console.atLineStart = 1;
    console.currentLine.clear();
    console.lineStartColours = console.backgroundColour + console.textColour;
  }
}

void setTextColor(int colour) {
  int c = colour & 15;
  int code = c < 8 ? 30 + ansiOfPc[c] : 90 + ansiOfPc[c - 8];
  if (console.outIsTerminal) console.coloursSet = 1;
  console.textColour = "\x1b[" + std::to_string(code) + "m";
  writeEscape(console.textColour);
}

void setBackgroundColor(int colour) {
  if (console.outIsTerminal) console.coloursSet = 1;
  console.backgroundColour = "\x1b[" + std::to_string(40 + ansiOfPc[colour & 7]) + "m";
  writeEscape(console.backgroundColour);
}

void writeText(std::string_view latin1) {
  std::string bytes;
  for (unsigned char c : latin1) appendLatin1(bytes, c);
  emitToTerminal(bytes);
  if (!latin1.empty()) console.atLineStart = 0;
}

void endLine() {
  // The terminal's own output processing turns it into CR LF; raw mode leaves that on.
  console.pending += '\n';
  console.atLineStart = 1;
  console.currentLine.clear();
  console.lineStartColours = console.backgroundColour + console.textColour;
  flushConsole();
}

TypedLine readLine() {
  if (!flushConsole()) return {{}, false, true};
  return console.inIsTerminal ? readTerminalLine() : readRedirectedLine();
}

KeyWait waitKey() {
  if (!flushConsole()) return KeyWait::outputBroken;
  return readKey().kind == KeyKind::end ? KeyWait::inputEnded : KeyWait::pressed;
}
