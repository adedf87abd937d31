#pragma once
// The fuzzers' bytes as a source of small, uneven chunks, so that line ends,
// quotes and numbers fall across reads. Reading again from the start sets
// `pos` back to 0.

#include "input/section_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

inline ChunkSource unevenSource(const uint8_t* data, size_t size, size_t& pos, size_t stride) {
  return [data, size, &pos, stride](char* buffer, size_t capacity) {
    const size_t n = std::min({capacity, size - pos, size_t{1} + pos % stride});
    std::memcpy(buffer, data + pos, n);
    pos += n;
    return ChunkRead{n, {}};
  };
}
