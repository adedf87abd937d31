#pragma once
// Buffered, checked output to a file descriptor (standard output or error).

#include <string>
#include <string_view>

struct OutputStream {
  int fd = 1;
  std::string buffer;
  bool failed = false;
  std::string failure;  ///< the cause of the first failed write
};

/// Appends to the buffer and writes it out once it is large; nothing more is
/// written after a failure.
void writeOutput(OutputStream& out, std::string_view text);

/// Writes what is buffered; false once any write has failed.
bool flushOutput(OutputStream& out);

bool isTerminal(int fd);

/// The size of a regular file in bytes, or -1.
long long fileSize(const std::string& name);
