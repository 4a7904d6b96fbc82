// Test support: reference pictures as netpbm files (P4, P5, P6) that the
// image tools of the peer tests convert from and to, and a shell-free way to
// run those tools on the scratch folder's files.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/db/pixels.h"

namespace rendertest {

// A picture as the netpbm file holds it: kind 4 (bits, 1 black), 5 (grey) or
// 6 (RGB), one byte a sample (one byte a pixel for kind 4 too).
struct Netpbm {
  int kind = 6;
  int width = 0, height = 0;
  std::vector<uint8_t> samples;
  int channels() const { return kind == 6 ? 3 : 1; }
  host::Rgba colour(int x, int y) const {
    const uint8_t *p = &samples[(size_t(y) * width + x) * channels()];
    if (kind == 4) return *p ? host::Rgba{0, 0, 0, 255} : host::Rgba{255, 255, 255, 255};
    if (kind == 5) return {p[0], p[0], p[0], 255};
    return {p[0], p[1], p[2], 255};
  }
};

inline bool writeNetpbm(const std::string &path, const Netpbm &m) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P%d\n%d %d\n", m.kind, m.width, m.height);
  if (m.kind != 4) std::fprintf(f, "255\n");
  for (int y = 0; y < m.height; ++y) {
    if (m.kind == 4) {
      std::vector<uint8_t> row((m.width + 7) / 8, 0);
      for (int x = 0; x < m.width; ++x)
        if (m.samples[size_t(y) * m.width + x]) row[x / 8] |= uint8_t(0x80 >> (x % 8));
      std::fwrite(row.data(), 1, row.size(), f);
    } else {
      std::fwrite(&m.samples[size_t(y) * m.width * m.channels()], 1, size_t(m.width) * m.channels(), f);
    }
  }
  return std::fclose(f) == 0;
}

inline int headerNumber(FILE *f) {
  int c = std::fgetc(f);
  while (c == '#' || c == ' ' || c == '\n' || c == '\r' || c == '\t') {
    if (c == '#')
      while (c != '\n' && c != EOF) c = std::fgetc(f);
    c = std::fgetc(f);
  }
  int v = 0;
  while (c >= '0' && c <= '9' && v < (1 << 20)) {
    v = v * 10 + (c - '0');
    c = std::fgetc(f);
  }
  return v;
}

// Raw P4, P5 or P6 with maxval 255; false for anything else.
inline bool readNetpbm(const std::string &path, Netpbm *m) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = std::fgetc(f) == 'P';
  m->kind = std::fgetc(f) - '0';
  ok = ok && m->kind >= 4 && m->kind <= 6;
  m->width = ok ? headerNumber(f) : 0;
  m->height = ok ? headerNumber(f) : 0;
  if (ok && m->kind != 4) ok = headerNumber(f) == 255;
  ok = ok && m->width > 0 && m->height > 0;
  if (ok) {
    m->samples.assign(size_t(m->width) * m->height * m->channels(), 0);
    if (m->kind == 4) {
      std::vector<uint8_t> row((m->width + 7) / 8);
      for (int y = 0; ok && y < m->height; ++y) {
        ok = std::fread(row.data(), 1, row.size(), f) == row.size();
        for (int x = 0; ok && x < m->width; ++x)
          m->samples[size_t(y) * m->width + x] = (row[x / 8] >> (7 - x % 8)) & 1;
      }
    } else {
      ok = std::fread(m->samples.data(), 1, m->samples.size(), f) == m->samples.size();
    }
  }
  std::fclose(f);
  return ok;
}

// Runs argv[0] with the arguments, standard output to outPath when given;
// true when it exits with status 0.
inline bool runTool(const std::vector<std::string> &argv, const std::string &outPath = {}) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (!outPath.empty()) {
      FILE *out = std::fopen(outPath.c_str(), "wb");
      if (!out) _exit(126);
      dup2(fileno(out), 1);
    }
    FILE *devnull = std::fopen("/dev/null", "w");
    if (devnull) dup2(fileno(devnull), 2);
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file's bytes, and bytes put into a file.
inline std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void spill(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string scratch(const std::string &name) {
  const std::string folder = std::string(KORVANE_TEST_TMP) + "/hostrender";
  std::vector<std::string> mk{"/bin/mkdir", "-p", folder};
  runTool(mk);
  return folder + "/" + name;
}

// The reference pictures: odd sizes so rows end inside a byte.
inline Netpbm referenceBits() {
  Netpbm m{4, 67, 41, {}};
  m.samples.resize(size_t(m.width) * m.height);
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x)
      m.samples[size_t(y) * m.width + x] = ((x / 3 + y / 2) % 3 == 0) || x == y || x == m.width - 1;
  return m;
}

inline Netpbm referenceGrey() {
  Netpbm m{5, 67, 41, {}};
  m.samples.resize(size_t(m.width) * m.height);
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) m.samples[size_t(y) * m.width + x] = uint8_t(x * 3 + y * 2);
  return m;
}

inline Netpbm referenceColour() {
  Netpbm m{6, 67, 41, {}};
  m.samples.resize(size_t(m.width) * m.height * 3);
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      uint8_t *p = &m.samples[(size_t(y) * m.width + x) * 3];
      p[0] = uint8_t(x * 3);
      p[1] = uint8_t(y * 6);
      p[2] = uint8_t((x ^ y) * 4);
    }
  return m;
}

// A reference with only a few colours, for palette files.
inline Netpbm referenceFewColours() {
  static const uint8_t colours[5][3] = {{255, 0, 0}, {0, 128, 0}, {0, 0, 255}, {250, 250, 250}, {20, 20, 20}};
  Netpbm m{6, 67, 41, {}};
  m.samples.resize(size_t(m.width) * m.height * 3);
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x)
      for (int c = 0; c < 3; ++c) m.samples[(size_t(y) * m.width + x) * 3 + c] = colours[(x / 5 + y / 4) % 5][c];
  return m;
}

// Largest difference of one channel between the buffer and the reference;
// 999 when the sizes differ.
inline int largestDifference(const host::PixelBuffer &b, const Netpbm &m) {
  if (b.width() != m.width || b.height() != m.height) return 999;
  int worst = 0;
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      const host::Rgba p = b.colour(x, y), q = m.colour(x, y);
      worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
    }
  return worst;
}

// A netpbm picture as a buffer of the matching model.
inline host::PixelBuffer toBuffer(const Netpbm &m) {
  host::PixelBuffer b;
  const host::PixelModel model = m.kind == 4   ? host::PixelModel::Bitonal
                                 : m.kind == 5 ? host::PixelModel::Grey8
                                               : host::PixelModel::Rgb24;
  b.create(model, m.width, m.height);
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) {
      if (m.kind == 4) {
        b.setBit(x, y, m.samples[size_t(y) * m.width + x] != 0);
      } else {
        for (int c = 0; c < m.channels(); ++c)
          b.row(y)[size_t(x) * m.channels() + c] = m.samples[(size_t(y) * m.width + x) * m.channels() + c];
      }
    }
  return b;
}

} // namespace rendertest
