// The batch check: every data file named on the command line, one after the other.
#include "domain/bounds_check.h"
#include "domain/domain_nodes.h"
#include "input/section_reader.h"
#include "output/domain_table.h"
#include "platform/text_file.h"

#include <cstdio>

// The exit status keeps the worst result: 0 when no check failed, 1 for a point outside the
// domain, 2 for a file that can't be opened or read. An unreadable file followed by an outside
// point stays 2, because 1 is set only over 0.
int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    InputFile file;
    if (!openInputFile(argv[i], NameEncoding::latin1, file)) {
      std::fprintf(stderr, "%s: impossibile aprire il file\n", argv[i]);
      status = 2;
      continue;
    }
    // Declared inside the loop, so no field of the previous file carries over.
    SectionData section;
    ChunkSource source = [&file](char* buffer, size_t size) {
      ChunkRead chunk;
      chunk.count = readInputChunk(file, buffer, size, chunk.failure);
      return chunk;
    };
    SectionReadResult read = parseSectionData(source, argv[i], section);
    // Closed before the status is tested, so the `continue` on failure leaves no file open.
    closeInputFile(file);
    if (read.status != SectionReadStatus::read) {
      std::fprintf(stderr, "%s: %s\n", read.failure.c_str(), read.detail.c_str());
      status = 2;
      continue;
    }
    DomainNodes nodes = computeDomainNodes(section);
    bool inside = isDesignPointInside(section, nodes);
    std::printf("%s: %s\n", argv[i], inside ? "entro i limiti" : "fuori dai limiti");
    if (!inside && status == 0) status = 1;
    if (isDomainTableAsked(section.exportChoice))
      writeDomainTableFile(std::string(argv[i]) + ".csv", section, nodes, WriteMode::createNew);
  }
  return status;
}
