#pragma once
// Buffered, checked output to a file descriptor (standard output or error).

#include <csignal>
#include <string>
#include <string_view>

struct OutputStream {
  int fd = 1;
  std::string buffer;
  bool failed = false;
  std::string failure;  ///< the cause of the first failed write
  /// Set by a signal that ends the run: from then on a write that would
  /// block (a full pipe nobody reads) gives up, so that the run can end.
  const volatile std::sig_atomic_t* stop = nullptr;
};

/// Appends to the buffer and writes it out once it is large; nothing more is
/// written after a failure.
void writeOutput(OutputStream& out, std::string_view text);

/// Writes what is buffered; false once any write has failed.
bool flushOutput(OutputStream& out);

bool isTerminal(int fd);

/// The size of a regular file in bytes, or -1.
long long fileSize(const std::string& name);

/// Creates an empty file for scratch next to `nearPath` and unlinks it at
/// once, so that nothing is left behind whatever happens; -1 on failure.
int createScratchFile(const std::string& nearPath, std::string& failure);

/// Appends everything in the scratch file (from its start) to `out`.
bool appendScratchFile(OutputStream& out, int scratchFd);

/// Closes a file written through an OutputStream; false when the last bytes failed.
bool closeOutput(OutputStream& out);
