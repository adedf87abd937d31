/*
 * Collects output in memory and writes it to a descriptor in large pieces, remembering the first
 * failure. Text gathers in the buffer until flushOutput empties it, and a failed stream ignores
 * further text. Scratch files let output be prepared aside and later copied into a stream.
 */
#include "posix/output_stream.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <climits>
#include <algorithm>
#include <poll.h>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr size_t flushSize = 1 << 16;
}

void writeOutput(OutputStream& out, std::string_view text) {
  if (out.failed) return;
  out.buffer += text;
  if (out.buffer.size() >= flushSize) flushOutput(out);
}

bool flushOutput(OutputStream& out) {
  size_t done = 0;
  while (!out.failed && done < out.buffer.size()) {
    size_t size = out.buffer.size() - done;
    // Checked before each write, so a stop request takes effect between partial writes too.
    if (out.stop && *out.stop) {
      // Ending: only what the pipe or terminal takes at once, a page at a time, waited for briefly.
      pollfd ready{out.fd, POLLOUT, 0};
      int polled = 0;
      while ((polled = poll(&ready, 1, 200)) < 0 && errno == EINTR) {
      }
      if (polled <= 0 || !(ready.revents & POLLOUT)) {
        out.failed = true;
        out.failure = "interrotto";
        break;
      }
      // A pipe that polls as writable takes PIPE_BUF bytes without blocking; a larger write could
      // still wait for the reader.
      size = std::min<size_t>(size, PIPE_BUF);
    }
    ssize_t n = write(out.fd, out.buffer.data() + done, size);
    if (n < 0 && errno == EINTR) continue;  // a signal that ends the run is seen above
    if (n <= 0) {
      out.failed = true;
      out.failure = std::strerror(n < 0 ? errno : EIO);
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Emptied after a failure as well, so the unwritten rest is dropped and never retried.
  out.buffer.clear();
  return !out.failed;
}

bool isTerminal(int fd) { return isatty(fd) == 1; }

long long fileSize(const std::string& name) {
  struct stat st{};
  if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

int createScratchFile(const std::string& nearPath, std::string& failure) {
  std::string pattern = nearPath + ".XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0) {
    failure = std::strerror(errno);
    return -1;
  }
  unlink(pattern.c_str());
  return fd;
}

bool appendScratchFile(OutputStream& out, int scratchFd) {
  // What was buffered earlier goes out first, keeping the order.
  if (!flushOutput(out)) return false;
  if (lseek(scratchFd, 0, SEEK_SET) != 0) {
    out.failed = true;
    out.failure = std::strerror(errno);
    return false;
  }
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = read(scratchFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.failed = true;
      out.failure = std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    writeOutput(out, std::string_view(buffer, static_cast<size_t>(n)));
    // Flushing after each chunk keeps a large scratch file from piling up in memory.
    if (!flushOutput(out)) return false;
  }
}

bool closeOutput(OutputStream& out) {
  bool written = flushOutput(out);
  // An interrupted close is not retried, since Linux has already released the descriptor.
  // `written` keeps an earlier failure's cause from being overwritten.
  if (out.fd >= 0 && close(out.fd) != 0 && errno != EINTR && written) {
    out.failed = true;
    out.failure = std::strerror(errno);
    written = false;
  }
  out.fd = -1;
  return written;
}
