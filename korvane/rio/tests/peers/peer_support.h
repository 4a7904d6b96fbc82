// Test support for checks against outside tools: a scratch folder under the
// test temporary folder, running a shell command, and PBM pages (P4, or P1
// for reading) to and from bitmap models.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/bitmap_model.h"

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

inline Bytes pbmBytes(const BitmapModel& m) {
  std::string head = "P4\n" + std::to_string(m.columns) + " " + std::to_string(m.rows) + "\n";
  Bytes out(head.begin(), head.end());
  size_t rowBytes = (m.columns + 7) / 8;
  for (uint32_t y = 0; y < m.rows; ++y) {
    size_t at = out.size();
    out.resize(at + rowBytes, 0);
    for (uint32_t x = 0; x < m.columns; ++x)
      if (m.get(x, y)) out[at + x / 8] |= uint8_t(0x80 >> (x % 8));
  }
  return out;
}

inline void writePbm(const std::string& path, const BitmapModel& m) { writeFile(path, pbmBytes(m)); }

// P4 or P1; an unreadable file gives a 0 x 0 model.
inline BitmapModel readPbm(const std::string& path) {
  Bytes b = readFile(path);
  size_t at = 0;
  auto skipSpace = [&] {
    while (at < b.size()) {
      if (b[at] == '#')
        while (at < b.size() && b[at] != '\n') ++at;
      else if (std::isspace(b[at]))
        ++at;
      else
        break;
    }
  };
  auto number = [&] {
    skipSpace();
    uint32_t v = 0;
    while (at < b.size() && std::isdigit(b[at])) v = v * 10 + uint32_t(b[at++] - '0');
    return v;
  };
  if (b.size() < 2 || b[0] != 'P' || (b[1] != '4' && b[1] != '1')) return BitmapModel(0, 0);
  bool raw = b[1] == '4';
  at = 2;
  uint32_t columns = number();
  uint32_t rows = number();
  BitmapModel m(rows, columns);
  if (raw) {
    ++at;
    size_t rowBytes = (columns + 7) / 8;
    if (b.size() < at + rowBytes * rows) return BitmapModel(0, 0);
    for (uint32_t y = 0; y < rows; ++y)
      for (uint32_t x = 0; x < columns; ++x)
        m.set(x, y, b[at + y * rowBytes + x / 8] & (0x80 >> (x % 8)));
  } else {
    for (uint32_t y = 0; y < rows; ++y)
      for (uint32_t x = 0; x < columns; ++x) {
        skipSpace();
        m.set(x, y, at < b.size() && b[at++] == '1');
      }
  }
  return m;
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
