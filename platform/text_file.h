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
