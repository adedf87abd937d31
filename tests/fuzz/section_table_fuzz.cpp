// Any bytes as a section table: rows with values or errors, never a crash, a
// hang or a sanitizer report, and memory bounded by the longest field.
#include "input/section_table.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t pos = 0;
  // Small, uneven chunks put quotes, separators and line ends across reads.
  ChunkSource source = [&](char* buffer, size_t capacity) {
    size_t n = std::min({capacity, size - pos, size_t{1} + pos % 5});
    std::memcpy(buffer, data + pos, n);
    pos += n;
    return ChunkRead{n, {}};
  };
  SectionTableReader reader;
  TableStatus status = startSectionTable(reader, source);
  if (status != TableStatus::row && status != TableStatus::badHeader) std::abort();
  TableRow row;
  long long previous = 0;
  while (status == TableStatus::row) {
    status = readSectionTableRow(reader, row);
    if (status != TableStatus::row) break;
    if (row.number <= previous) std::abort();  // rows only move forward
    previous = row.number;
  }
  if (status != TableStatus::end && status != TableStatus::badHeader) std::abort();
  return 0;
}
