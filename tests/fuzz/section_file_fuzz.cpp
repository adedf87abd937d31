// libFuzzer over the section file reader: any bytes give sections or
// problems, never a crash, a hang or a section both sound and without concrete.
#include "input/section_file.h"
#include "tests/fuzz/uneven_source.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t pos = 0;
  const ChunkSource source = unevenSource(data, size, pos, 7);
  const SectionFile file = readSectionFile(source, "fuzz.txt");
  for (const NamedSection& s : file.sections) {
    if (!s.problem.empty()) continue;
    if (s.geometry.shapes.empty() || !(s.area > 0)) std::abort();  // a sound section has concrete
    if (s.geometry.bars.size() > mostSectionBars) std::abort();
  }
  return 0;
}
