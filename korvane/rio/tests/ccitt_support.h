// Test support for the CCITT codecs: the container-free bit reader and writer
// over byte vectors (the reader fed in small windows so that every window
// crossing is exercised), bit strings written as text, and pages of run lists.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "korvane/rio/ccitt2d.h"

namespace ccitttest {

using Row = std::vector<int32_t>;  // a run list ended by (-1, -1)

// A list buffer as the RCB makes it: guard pair, then room for `values`.
struct ListBuffer {
  std::vector<int32_t> block;
  explicit ListBuffer(size_t values) : block(values + 2, 0x5a5a5a5a) {
    block[0] = block[1] = 0;
    block[2] = block[3] = -1;
  }
  int32_t* list() { return block.data() + 2; }
  const int32_t* end() const { return block.data() + block.size(); }
  Row row() const {
    Row r;
    for (size_t i = 2; block[i] != -1; ++i) r.push_back(block[i]);
    r.push_back(-1);
    r.push_back(-1);
    return r;
  }
  void set(const Row& r) { std::copy(r.begin(), r.end(), block.begin() + 2); }
};

// Values a row buffer holds for a width: columns + 3 for odd, + 2 for even.
inline size_t rowValues(int32_t columns) { return size_t(columns) + 2 + (columns & 1); }

struct VectorSink {
  std::vector<uint8_t> bytes;
  uint8_t room[6];  // a window smaller than a word now and then
};

inline void spillToVector(ccittByteSink& sink, uint32_t word) {
  auto* v = static_cast<VectorSink*>(sink.context);
  for (int i = 3; i >= 0; --i) v->bytes.push_back(uint8_t(word >> (8 * i)));
  sink.next = sink.end;
}

// Writes pages word by word into a vector (every word spilled).
struct Encoder {
  VectorSink out;
  ccittBitWriter w{};
  explicit Encoder(bool reverse = false) {
    w.reverse = reverse;
    w.sink = {out.room, out.room, spillToVector, &out};
  }
  void put(const Row& reference, const Row& row, int32_t columns) {
    ListBuffer ref(reference.size());
    ref.set(reference);
    ccittEncode2DRow(w, ref.list(), row.data(), columns);
  }
  std::vector<uint8_t> finish() {
    ccittPut(w, CCITT_EOL_CODE);
    ccittPut(w, CCITT_EOL_CODE);
    ccittFlushWord(w);
    return out.bytes;
  }
};

struct ChunkSource {
  const std::vector<uint8_t>* data;
  size_t at = 0;
  size_t chunk = 3;
};

inline void refillChunk(ccittByteSource& s) {
  auto* c = static_cast<ChunkSource*>(s.context);
  size_t n = std::min(c->chunk, c->data->size() - c->at);
  s.next = c->data->data() + c->at;
  s.end = s.next + n;
  c->at += n;
}

struct Decoder {
  ChunkSource chunks;
  ccittBitReader r{};
  Decoder(const std::vector<uint8_t>& data, size_t chunk, bool reverse = false) {
    chunks.data = &data;
    chunks.chunk = chunk;
    r.reverse = reverse;
    r.source = {nullptr, nullptr, refillChunk, &chunks};
  }
  // Decodes the next row against `reference`; the row and status come back.
  int32_t row(ListBuffer& reference, ListBuffer& out, int32_t columns) {
    return ccittDecode2DRow(r, reference.list(), out.list(), out.end(), columns);
  }
};

// "0011 0101" -> bytes, most significant bit first, padded with 0 bits.
inline std::vector<uint8_t> bitsToBytes(const std::string& text) {
  std::vector<uint8_t> out;
  int n = 0;
  for (char c : text) {
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= uint8_t(0x80 >> (n % 8));
    ++n;
  }
  return out;
}

inline std::string bytesToBits(const std::vector<uint8_t>& bytes) {
  std::string s;
  for (uint8_t b : bytes)
    for (int i = 7; i >= 0; --i) s += (b >> i & 1) ? '1' : '0';
  return s;
}

// A random row of the width: runs with geometric lengths of the given mean.
inline Row randomRow(std::mt19937& rng, int32_t columns, double meanRun) {
  std::geometric_distribution<int32_t> len(1.0 / meanRun);
  Row r;
  int32_t x = len(rng);
  while (x < columns) {
    int32_t e = std::min(columns, x + 1 + len(rng));
    r.push_back(x);
    r.push_back(e);
    x = e + 1 + len(rng);
  }
  r.push_back(-1);
  r.push_back(-1);
  return r;
}

inline Row emptyRow() { return Row{-1, -1}; }

}  // namespace ccitttest
