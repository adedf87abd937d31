#pragma once
// Text files: the section data file read in chunks, and whole files written.

#include <cstddef>
#include <string>
#include <string_view>

struct InputFile {
  int fd = -1;
};

/// Opens a file for reading by its ISO 8859-1 name (a name without a folder
/// is in the working directory). Fails, with no other effect, for a missing
/// or unreadable file and for a folder.
bool openInputFile(std::string_view latin1Name, InputFile& file);

struct ChunkRead {
  size_t count = 0;     ///< 0 at the end of the file
  std::string failure;  ///< the cause when the read failed, else empty
};

ChunkRead readInputChunk(InputFile& file, char* buffer, size_t size);

/// Closes the file; returns the cause of a failure, else an empty text.
std::string closeInputFile(InputFile& file);

/// Creates the file (emptying one of that name) and writes `bytes` to it.
/// Returns an empty text, or "Access denied", "Disk Full" or the cause of
/// another failure. A file that fails is left as far as it got.
std::string writeWholeFile(const char* name, std::string_view bytes);
