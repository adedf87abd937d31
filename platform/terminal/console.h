#pragma once
// The text console: colours, text written at the cursor, typed lines and key
// waits, on a terminal through termios and ANSI escapes, or plain text when
// the input or output is redirected.
//
// Texts are ISO 8859-1 bytes. They go out as UTF-8 unless the locale names a
// single-byte character set. A failed write marks the output broken: nothing
// more is written, and the caller asks consoleOutputBroken() and decides.

#include <string>
#include <string_view>

/// Reads LC_CTYPE, puts a terminal input into raw mode and installs the
/// handlers that restore the terminal on every way out. Call once, first.
void startConsole();

/// Clears the screen in the colours in force and puts the cursor home.
void clearScreen();

/// Text colour 0 to 15 in the PC palette order.
void setTextColor(int colour);

/// Background colour; only the low three bits count (14 shows as brown).
void setBackgroundColor(int colour);

/// Writes ISO 8859-1 text at the cursor. Control bytes show as "?".
void writeText(std::string_view latin1);

/// Moves the cursor to the start of the next line.
void endLine();

/// Writes everything buffered so far; false, with the output marked broken,
/// when a write fails (and from then on).
bool flushConsole();

struct TypedLine {
  std::string text;        ///< ISO 8859-1, without its line end
  bool inputEnded = false; ///< no line at all: the input has ended
  bool outputBroken = false; ///< nothing was read: the output before it failed
};

/// Reads one line with echo in the colours in force, after writing what is
/// pending. At the end of the input (or Ctrl-D on an empty line at a
/// terminal) returns inputEnded; when the pending output fails, outputBroken.
TypedLine readLine();

enum class KeyWait { pressed, inputEnded, outputBroken };

/// Waits for one key (an escape sequence counts as one) without echo, after
/// writing what is pending. Returns at once when the input has ended or the
/// output failed.
KeyWait waitKey();

/// Keys typed somewhere else than the terminal (a plot window), as UTF-8:
/// read by the dialogue exactly as if typed at the terminal ("\r" Enter,
/// DEL Backspace, ESC Esc). Callable from any thread; nothing happens when
/// the input is not a terminal.
void typeIntoConsole(std::string_view utf8);

/// True when names typed at the console are converted to UTF-8 for the file
/// system (the console's output is UTF-8).
bool consoleUsesUtf8();

/// Puts the terminal back as it was found: colours, echo, line mode.
/// Safe to call more than once; used on every way out.
void restoreConsole();

/// Restores the console and ends the process with `status` at once. Library
/// destructors do not run: the graphics thread may still be inside SDL or
/// Xlib, whose clean-up would pull their state from under it.
[[noreturn]] void endProcess(int status);

/// True once a write to the console failed; nothing more is written then.
bool consoleOutputBroken();

/// The cause of the failed write, empty while none failed.
std::string consoleFailure();
