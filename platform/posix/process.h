#pragma once
// Another program run to its end: found on PATH, given its arguments as they
// are (no shell), with nothing to read and its output discarded.

#include <csignal>
#include <string>
#include <vector>

struct ProgramRun {
  bool started = false;      ///< false when no such program could be run
  bool timedOut = false;     ///< killed after the time allowed
  bool interrupted = false;  ///< killed because the caller was asked to stop
  int status = -1;           ///< its exit status when it ended by itself
};

/// Runs `arguments[0]` (looked up on PATH) with the rest as its arguments and
/// HOME set to `home` (a program that keeps files there keeps them in a
/// folder of the caller's), in a process group of its own; waits at most
/// `seconds`, and no longer once `*stop` (set by the caller's signal
/// handler) is not 0. Whatever ends it, the whole group ends with it: a
/// browser's helpers never outlive the run.
ProgramRun runProgram(const std::vector<std::string>& arguments, const std::string& home, int seconds,
                      const volatile std::sig_atomic_t* stop = nullptr);

/// A new empty folder for scratch in the temporary space ($TMPDIR or /tmp);
/// empty on failure.
std::string makeScratchFolder();

/// Removes a folder and everything in it (files and folders, links not followed).
void removeFolder(const std::string& path);
