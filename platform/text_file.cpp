/*
 * Reads an input file chunk by chunk and writes whole files, straight through POSIX calls. Input
 * runs from openInputFile through repeated readInputChunk calls to closeInputFile, with the
 * descriptor in InputFile as the only state between them. Opening reports true or false; the other
 * calls return a failure's cause as text, empty on success.
 */
#include "platform/text_file.h"

#include "platform/console.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int openReadable(const std::string& name) {
  int fd;
  do fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st{};
  // Opening a folder for reading succeeds on Linux; it is no data file.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string messageOfWriteError(int err) {
  switch (err) {
  case EACCES: case EPERM: case EISDIR: case EROFS: case ETXTBSY:
    return "Access denied";
  case ENOSPC: case EDQUOT:
    return "Disk Full";
  default:
    return std::strerror(err);
  }
}

}  // namespace

bool openInputFile(std::string_view latin1Name, InputFile& file) {
  file.fd = -1;
  // A NUL would cut the name short and open another file.
  if (latin1Name.empty() || latin1Name.find('\0') != std::string_view::npos) return false;
  std::string raw(latin1Name);
  if (consoleUsesUtf8()) {
    std::string utf8 = latin1ToUtf8(raw);
    file.fd = openReadable(utf8);
    // "è" (byte E8) is tried as C3 A8 first, then as E8 if that open fails. A plain ASCII name
    // converts to itself, so a second attempt would be pointless.
    if (file.fd >= 0 || utf8 == raw) return file.fd >= 0;
  }
  file.fd = openReadable(raw);
  return file.fd >= 0;
}

ChunkRead readInputChunk(InputFile& file, char* buffer, size_t size) {
  for (;;) {
    ssize_t n = read(file.fd, buffer, size);
    if (n >= 0) return {static_cast<size_t>(n), {}};
    if (errno != EINTR) return {0, std::strerror(errno)};
  }
}

std::string closeInputFile(InputFile& file) {
  int fd = file.fd;
  // Cleared before closing, so a second call does nothing. After EINTR, Linux has already released
  // the descriptor; closing again could hit another file.
  file.fd = -1;
  if (fd >= 0 && close(fd) != 0 && errno != EINTR) return std::strerror(errno);
  return {};
}

std::string writeWholeFile(const char* name, std::string_view bytes) {
  int fd;
  do fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return messageOfWriteError(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so it counts as a full disk. The cause is saved
      // before close can overwrite errno.
      int err = n < 0 ? errno : ENOSPC;
      close(fd);
      return messageOfWriteError(err);
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0 && errno != EINTR) return messageOfWriteError(errno);
  return {};
}
