#pragma once
// Text files: the section data file read in chunks, and whole files written.

#include <cstddef>
#include <string>
#include <string_view>

struct InputFile {
  int fd = -1;
};

/// How names typed as ISO 8859-1 reach the file system.
enum class NameEncoding {
  latin1,         ///< the bytes as they are
  utf8FirstThenLatin1,  ///< converted to UTF-8, then as they are when that fails
};

/// Opens a file for reading by its ISO 8859-1 name (a name without a folder
/// is in the working directory), without blocking. Fails, with no other
/// effect, for a missing or unreadable file and for anything that is not a
/// regular file (a folder, a FIFO, a device).
bool openInputFile(std::string_view latin1Name, NameEncoding encoding, InputFile& file);

/// Reads up to `size` bytes: the count, 0 at the end of the file. On a
/// failure returns 0 and sets `failure` to its cause.
size_t readInputChunk(InputFile& file, char* buffer, size_t size, std::string& failure);

/// Closes the file; returns the cause of a failure, else an empty text.
std::string closeInputFile(InputFile& file);

enum class WriteStatus { written, alreadyExists, accessDenied, diskFull, failed };

struct WriteResult {
  WriteStatus status = WriteStatus::written;
  std::string message;  ///< "Access denied", "Disk Full", the cause, or empty
};

enum class WriteMode { replace, createNew };

/// Creates the file (emptying one of that name, or refusing an existing one
/// with `createNew`) and writes `bytes` to it, without blocking on a FIFO.
/// A file that fails is left as far as it got.
WriteResult writeWholeFile(const std::string& name, std::string_view bytes, WriteMode mode = WriteMode::replace);

/// Writes `bytes` to `name` whole or not at all: to a temporary file in the
/// same folder, then put in place by a rename (replace) or a hard link that
/// refuses an existing name (createNew). A symbolic link at `name` is
/// replaced, never followed; a failed write leaves nothing behind.
WriteResult writeFileWhole(const std::string& name, std::string_view bytes, WriteMode mode);

/// Opens a new temporary file in the folder of `name` for writing, its name
/// in `temporaryName`; -1 on failure, with the cause in `failure`.
int createTemporaryBeside(const std::string& name, std::string& temporaryName, std::string& failure);

/// Puts a written and closed temporary file in place as `name` (see
/// writeFileWhole; replacing only a regular file or a symbolic link) and
/// removes the temporary name whatever happens.
WriteResult placeTemporary(const std::string& temporaryName, const std::string& name, WriteMode mode);

/// Creates the folder and its parents where missing (as mkdir -p); the cause
/// of a failure, else an empty text.
std::string makeFolders(const std::string& path);

/// Identifies a file (device and inode): the name itself, or with
/// `followLink` what a last symbolic link leads to; false when there is none.
bool identifyFile(const std::string& name, bool followLink, unsigned long long& device, unsigned long long& inode);
