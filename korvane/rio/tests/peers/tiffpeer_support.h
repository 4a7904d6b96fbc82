// Test support for checks against outside tools: a scratch folder under the
// test temporary folder, running a shell command, files as bytes, PBM pages
// and drawing-like test pages.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/bitmap_model.h"
#include "tests/support/pbm.h"

namespace peers {

using Bytes = std::vector<uint8_t>;
using testsupport::BitmapModel;

// A fresh folder for one test program, removed with everything in it.
struct ScratchDir {
  std::string path;
  ScratchDir() {
    ::mkdir(KORVANE_TEST_TMP, 0755);
    std::string pattern = std::string(KORVANE_TEST_TMP) + "/peerXXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    path = ::mkdtemp(buf.data()) ? buf.data() : "";
  }
  ~ScratchDir() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Runs the command with its error output kept in `err`; the exit status.
inline int run(const std::string& command, std::string* err = nullptr) {
  std::string errFile = std::string(KORVANE_TEST_TMP) + "/peer_stderr_" + std::to_string(getpid());
  int status = std::system((command + " 2>'" + errFile + "'").c_str());
  if (err) {
    std::ifstream in(errFile);
    std::stringstream ss;
    ss << in.rdbuf();
    *err = ss.str();
  }
  std::remove(errFile.c_str());
  return status;
}

inline Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A PBM the outside tools wrote; a 0 x 0 model when it is missing or bad.
inline BitmapModel loadPbm(const std::string& path) {
  return testsupport::readPbm(path).value_or(BitmapModel(0, 0));
}

// Every image of a stream of raw PBM images (what tifftopnm writes for a
// multi-page file); stops at the first thing that is not one.
inline std::vector<BitmapModel> loadPbmStream(const std::string& path) {
  Bytes b = readFile(path);
  std::vector<BitmapModel> out;
  size_t at = 0;
  auto skipSpace = [&] {
    while (at < b.size() && (b[at] == '#' || std::isspace(b[at]))) {
      if (b[at] == '#')
        while (at < b.size() && b[at] != '\n') ++at;
      else
        ++at;
    }
  };
  auto number = [&](uint32_t* v) {
    skipSpace();
    size_t begin = at;
    *v = 0;
    while (at < b.size() && std::isdigit(b[at]) && at - begin < 9) *v = *v * 10 + uint32_t(b[at++] - '0');
    return at > begin;
  };
  for (;;) {
    skipSpace();
    uint32_t columns = 0, rows = 0;
    if (at + 2 > b.size() || b[at] != 'P' || b[at + 1] != '4') break;
    at += 2;
    if (!number(&columns) || !number(&rows)) break;
    ++at;
    const size_t rowBytes = (columns + 7) / 8;
    if (b.size() < at + rowBytes * rows) break;
    BitmapModel m(rows, columns);
    for (uint32_t y = 0; y < rows; ++y)
      for (uint32_t x = 0; x < columns; ++x)
        m.set(x, y, b[at + y * rowBytes + x / 8] & (0x80 >> (x % 8)));
    at += rowBytes * rows;
    out.push_back(std::move(m));
  }
  return out;
}

// Drawing-like content: a border, lines of various widths, blocks of text-like
// specks and an all-black band, over white.
inline BitmapModel drawingPage(uint32_t rows, uint32_t columns, uint32_t seed) {
  BitmapModel m(rows, columns);
  std::mt19937 rng(seed);
  auto rect = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    for (uint32_t y = y0; y < y1 && y < rows; ++y)
      for (uint32_t x = x0; x < x1 && x < columns; ++x) m.set(x, y, 1);
  };
  rect(0, 0, columns, 2);
  rect(0, rows > 2 ? rows - 2 : 0, columns, rows);
  rect(0, 0, 2, rows);
  rect(columns > 2 ? columns - 2 : 0, 0, columns, rows);
  for (int i = 0; i < 40; ++i) {
    uint32_t x = rng() % columns, y = rng() % rows, len = rng() % (columns / 2 + 1);
    uint32_t wid = 1 + rng() % 6;
    if (i % 2) rect(x, y, x + len, y + wid);
    else rect(x, y, x + wid, y + len % (rows / 2 + 1));
  }
  for (int i = 0; i < 300; ++i) {
    uint32_t x = rng() % columns, y = rng() % rows;
    rect(x, y, x + 1 + rng() % 5, y + 1 + rng() % 7);
  }
  rect(columns / 3, rows / 3, columns / 3 + 40, rows / 3 + 3);
  return m;
}

}  // namespace peers
