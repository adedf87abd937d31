#pragma once
// Another program run to its end: found on PATH, given its arguments as they
// are (no shell), with nothing to read and its output discarded.

#include <string>
#include <vector>

struct ProgramRun {
  bool started = false;   ///< false when no such program could be run
  bool timedOut = false;  ///< killed after the time allowed
  int status = -1;        ///< its exit status when it ended by itself
};

/// Runs `arguments[0]` (looked up on PATH) with the rest as its arguments and
/// HOME set to `home` (a program that keeps files there keeps them in a
/// folder of the caller's); waits at most `seconds`.
ProgramRun runProgram(const std::vector<std::string>& arguments, const std::string& home, int seconds);

/// A new empty folder for scratch in the temporary space ($TMPDIR or /tmp);
/// empty on failure.
std::string makeScratchFolder();

/// Removes a folder and everything in it (files and folders, links not followed).
void removeFolder(const std::string& path);
