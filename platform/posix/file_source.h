#pragma once
// The bytes of an open file as the readers take them.

#include "input/section_reader.h"
#include "posix/text_file.h"

inline ChunkSource chunkSourceOf(InputFile& file) {
  return [&file](char* buffer, size_t size) {
    ChunkRead chunk;
    chunk.count = readInputChunk(file, buffer, size, chunk.failure);
    return chunk;
  };
}
