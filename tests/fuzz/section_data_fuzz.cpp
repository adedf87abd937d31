// Any bytes as a section data file: a filled record or "Invalid input",
// never a crash, a hang or a sanitizer report.
#include "input/section_reader.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t pos = 0;
  // Small, uneven chunks put line ends and runs across reads.
  ChunkSource source = [&](char* buffer, size_t capacity) {
    size_t n = std::min({capacity, size - pos, size_t{1} + pos % 7});
    std::memcpy(buffer, data + pos, n);
    pos += n;
    return ChunkRead{n, {}};
  };
  SectionData section;
  SectionReadResult result = parseSectionData(source, "fuzz", section);
  if (!result.failure.empty() && result.failure != "Invalid input") std::abort();
  if (section.projectName.size() > 35 || section.exportChoice.size() > 3) std::abort();
  return 0;
}
