/*
 * Opens, reads and writes files on POSIX and turns errno values into the results callers act on.
 * Input goes through openInputFile, readInputChunk and closeInputFile in that order. Output has
 * two routes: writeWholeFile writes directly under the final name, while writeFileWhole fills a
 * temporary file beside it and lets placeTemporary put it in place. Interrupted opens, reads and
 * writes are retried throughout.
 */
#include "posix/text_file.h"

#include "base/text_encoding.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int openReadable(const std::string& name) {
  int fd;
  // Without blocking: a FIFO with no writer would hold the open forever.
  do fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st{};
  // Folders open on Linux, and devices and FIFOs never end or never answer: no data file.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  // The non-blocking flag was only for the open; later reads behave normally.
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

/// Writes all the bytes; the errno of a failure, else 0.
int writeAll(int fd, std::string_view bytes) {
  // write may take only part of the bytes, so the loop goes on from where it stopped.
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing sets no errno, so it is reported as a full disk.
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Groups errno values by what the user can do about them; whatever is not listed keeps the
// system's own text.
WriteResult writeFailure(int err) {
  switch (err) {
  case EEXIST:
    return {WriteStatus::alreadyExists, "File exists"};
  case EACCES: case EPERM: case EISDIR: case EROFS: case ETXTBSY:
    return {WriteStatus::accessDenied, "Access denied"};
  case ENOSPC: case EDQUOT: case EFBIG:
    return {WriteStatus::diskFull, "Disk Full"};
  default:
    return {WriteStatus::failed, std::strerror(err)};
  }
}

}  // namespace

bool openInputFile(std::string_view latin1Name, NameEncoding encoding, InputFile& file) {
  file.fd = -1;
  // A NUL would cut the name short and open another file.
  if (latin1Name.empty() || latin1Name.find('\0') != std::string_view::npos) return false;
  std::string raw(latin1Name);
  if (encoding == NameEncoding::utf8FirstThenLatin1) {
    // The byte 0xE8 becomes the two bytes 0xC3 0xA8, for instance, while pure ASCII stays the
    // same.
    std::string utf8 = latin1ToUtf8(raw);
    file.fd = openReadable(utf8);
    // When both spellings are equal, a second attempt would only repeat the first, so its failure
    // is final.
    if (file.fd >= 0 || utf8 == raw) return file.fd >= 0;
  }
  file.fd = openReadable(raw);
  return file.fd >= 0;
}

size_t readInputChunk(InputFile& file, char* buffer, size_t size, std::string& failure) {
  for (;;) {
    ssize_t n = read(file.fd, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) {
      // A count of 0 means either end or failure; only `failure` tells them apart, and it is not
      // cleared here, so the caller must pass it in empty.
      failure = std::strerror(errno);
      return 0;
    }
  }
}

std::string closeInputFile(InputFile& file) {
  int fd = file.fd;
  // Cleared before closing, so a second call does nothing and cannot close a descriptor reused
  // elsewhere.
  file.fd = -1;
  if (fd >= 0 && close(fd) != 0 && errno != EINTR) return std::strerror(errno);
  return {};
}

WriteResult writeWholeFile(const std::string& name, std::string_view bytes, WriteMode mode) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  // O_EXCL makes the check for an existing name and the creation one step, leaving no gap for
  // another process.
  flags |= mode == WriteMode::createNew ? O_EXCL : O_TRUNC;
  int fd;
  do fd = open(name.c_str(), flags, 0666); while (fd < 0 && errno == EINTR);
  if (fd < 0) return writeFailure(errno);
  struct stat st{};
  // A FIFO that some reader holds open would still take the bytes slowly or never.
  if (fstat(fd, &st) != 0 || S_ISFIFO(st.st_mode)) {
    close(fd);
    // Reported as "Access denied", whichever of the two tests failed.
    return writeFailure(EACCES);
  }
  if (int err = writeAll(fd, bytes)) {
    close(fd);
    return writeFailure(err);
  }
  // Some file systems report a failed write only at close, so its result counts.
  if (close(fd) != 0 && errno != EINTR) return writeFailure(errno);
  return {};
}

int createTemporaryBeside(const std::string& name, std::string& temporaryName, std::string& failure) {
  const size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  // The same folder means the same file system, which rename and link require. "out/a.csv" gives
  // "out/.a.csv.XXXXXX", whose X's mkstemp fills in.
  temporaryName = folder + "." + base + ".XXXXXX";
  int fd = mkstemp(temporaryName.data());
  if (fd < 0) {
    failure = std::strerror(errno);
    return -1;
  }
  // mkstemp makes the file private; give it what a plain create would.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is put back at once; it is process-wide, and a
  // file another thread creates in between gets mask 0. With mask 022 the file ends up 0644.
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0) {
    failure = std::strerror(errno);
    close(fd);
    unlink(temporaryName.c_str());
    return -1;
  }
  return fd;
}

WriteResult placeTemporary(const std::string& temporaryName, const std::string& name, WriteMode mode) {
  // Only a regular file or a symbolic link is ever replaced: never a device,
  // a FIFO, a socket or a folder.
  struct stat st{};
  if (mode == WriteMode::replace && lstat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    unlink(temporaryName.c_str());
    return {WriteStatus::failed, "non \xc3\xa8 un file regolare: non viene sostituito"};
  }
  // rename swaps the name in one step, so readers see the old file or the new one. link fails with
  // EEXIST if the name is taken, even if it appeared a moment ago.
  int status = mode == WriteMode::replace ? rename(temporaryName.c_str(), name.c_str())
                                          : link(temporaryName.c_str(), name.c_str());
  // Saved first because the unlink below may overwrite errno.
  const int err = errno;
  unlink(temporaryName.c_str());  // after a rename the name is gone already
  return status == 0 ? WriteResult{} : writeFailure(err);
}

WriteResult writeFileWhole(const std::string& name, std::string_view bytes, WriteMode mode) {
  std::string temporaryName, failure;
  int fd = createTemporaryBeside(name, temporaryName, failure);
  if (fd < 0) return writeFailure(errno);
  if (int err = writeAll(fd, bytes)) {
    close(fd);
    unlink(temporaryName.c_str());
    return writeFailure(err);
  }
  // Closed before it is placed, so a late write error still leaves the existing file untouched.
  if (close(fd) != 0 && errno != EINTR) {
    int err = errno;
    unlink(temporaryName.c_str());
    return writeFailure(err);
  }
  return placeTemporary(temporaryName, name, mode);
}

std::string makeFolders(const std::string& path) {
  // The search starts at 1 to skip a leading slash. "a/b/c" creates "a", then "a/b", then "a/b/c"
  // when no slash is left.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return std::strerror(errno);
    if (end == std::string::npos) break;
  }
  // EEXIST was accepted above even where the name belongs to a plain file, so the final path is
  // checked to be a folder; stat accepts a link to one.
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
  return {};
}

// Two names mean the same file when both numbers match; an inode number is unique only within its
// device. The outputs are left untouched on failure.
bool identifyFile(const std::string& name, bool followLink, unsigned long long& device, unsigned long long& inode) {
  struct stat st{};
  if ((followLink ? stat(name.c_str(), &st) : lstat(name.c_str(), &st)) != 0) return false;
  device = st.st_dev;
  inode = st.st_ino;
  return true;
}
