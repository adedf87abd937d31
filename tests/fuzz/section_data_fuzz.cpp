// Any bytes as a section data file: a filled record or "Invalid input",
// never a crash, a hang or a sanitizer report.
#include "input/section_reader.h"
#include "tests/fuzz/uneven_source.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t pos = 0;
  const ChunkSource source = unevenSource(data, size, pos, 7);
  SectionData section;
  SectionReadResult result = parseSectionData(source, "fuzz", section);
  if (!result.failure.empty() && result.failure != "Invalid input") std::abort();
  if (section.projectName.size() > 35 || section.exportChoice.size() > 3) std::abort();
  return 0;
}
