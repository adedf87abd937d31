#pragma once
// The section data file: seventeen lines read into SectionData.

#include "domain/section_data.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// One read of the data file's bytes.
struct ChunkRead {
  size_t count = 0;     ///< 0 at the end of the file
  std::string failure;  ///< the cause when the read failed, else empty
};

/// Supplies the file's bytes a chunk at a time; a count of 0 is the end.
using ChunkSource = std::function<ChunkRead(char* buffer, size_t size)>;

/// The bytes of `text`, which must outlive the source, as a source.
ChunkSource textSource(std::string_view text);

/// A source's bytes one at a time, through a buffer of its chunks.
struct ChunkReader {
  ChunkSource source;
  std::vector<char> buffer = std::vector<char>(1 << 16);
  size_t pos = 0, end = 0;
  bool atEnd = false;
  std::string failure;     ///< the cause of a failed read, which ends the bytes
  long long bytesRead = 0;

  /// The next byte, or -1 at the end (or after a failed read).
  int peek() {
    if (pos < end) return static_cast<unsigned char>(buffer[pos]);
    return atEnd ? -1 : refill();
  }
  int refill();  ///< reads the next chunk: its first byte, or -1
};

enum class SectionReadStatus {
  read,          ///< all seventeen lines taken
  invalidInput,  ///< a number that cannot be read, or the file ends where one is due
  readFailed,    ///< the file's bytes could not be read
};

struct SectionReadResult {
  SectionReadStatus status = SectionReadStatus::read;
  std::string failure;  ///< the report's message: empty, "Invalid input" or the read's cause
  std::string detail;   ///< where, in Italian (UTF-8), for the error report
};

/// Reads the seventeen lines into `data`, field by field. On a failure the
/// fields read so far are already overwritten; the caller decides what follows.
SectionReadResult parseSectionData(const ChunkSource& source, std::string_view fileName,
                                   SectionData& data);

/// Converts a run of the number syntax ([+-] digits with at most one ".",
/// optional exponent) to the nearest double; a value beyond the double range
/// becomes an infinity, one too small a zero. False for any other run.
bool parseDecimalNumber(std::string_view run, double& value);
