// Test helpers for the CALS, run-length plotter, RTL and PostScript drivers:
// pages from and to pixel models, random drawings, streams whose writes fail,
// and running the peer tools in a temporary folder.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "korvane/rio/tests/rio_test_support.h"

namespace plottertest {

using riotest::Bytes;
using riotest::Page;
using riotest::Row;
using testsupport::BitmapModel;

inline Page pageOf(const BitmapModel& m, double dpi = 300) {
  Page p;
  p.columns = int32_t(m.columns);
  p.rows = int32_t(m.rows);
  p.columnDpi = p.rowDpi = dpi;
  for (uint32_t y = 0; y < m.rows; ++y) {
    Row r = m.runs(y);
    r.resize(r.size() - 2);  // the terminator pair
    p.runs.push_back(r);
  }
  return p;
}

inline BitmapModel modelOf(const Page& p) {
  BitmapModel m(uint32_t(p.runs.size()), uint32_t(p.columns));
  for (uint32_t y = 0; y < m.rows; ++y)
    for (size_t i = 0; i + 1 < p.runs[y].size(); i += 2)
      for (int32_t x = p.runs[y][i]; x < p.runs[y][i + 1]; ++x) m.set(uint32_t(x), y, 1);
  return m;
}

inline BitmapModel randomModel(uint32_t rows, uint32_t columns, unsigned seed,
                               double density = 0.4) {
  std::mt19937 rng(seed);
  BitmapModel m(rows, columns);
  m.fillRandom(rng, density);
  return m;
}

inline Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Bytes from `at` on equal `expected`.
inline bool bytesAt(const Bytes& b, size_t at, const Bytes& expected) {
  return at + expected.size() <= b.size() &&
         std::equal(expected.begin(), expected.end(), b.begin() + std::ptrdiff_t(at));
}

// A writer whose output is refused after `budget` bytes, to reach the short
// write paths; the bytes it took are kept.
struct FailingSink {
  size_t budget = 0;
  Bytes taken;

  static size_t write(const void* data, size_t size, size_t count, void* arg) {
    auto* self = static_cast<FailingSink*>(arg);
    size_t n = std::min(size * count, self->budget);
    self->budget -= n;
    auto* p = static_cast<const uint8_t*>(data);
    self->taken.insert(self->taken.end(), p, p + n);
    return n / (size ? size : 1);
  }
};

// A temporary folder under KORVANE_TEST_TMP, removed with its files.
class PeerDir {
 public:
  PeerDir() {
    std::string base = KORVANE_TEST_TMP;
    std::string templ = base + "/plotterXXXXXX";
    std::system(("mkdir -p '" + base + "'").c_str());
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) path_ = buf.data();
  }
  ~PeerDir() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  PeerDir(const PeerDir&) = delete;
  PeerDir& operator=(const PeerDir&) = delete;
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  bool ok() const { return !path_.empty(); }

 private:
  std::string path_;
};

// Runs a command line with bash; true when every command of it succeeded.
// Spawned, not forked: forking a sanitized test process is expensive.
inline bool run(const std::string& command) {
  std::string script = "set -o pipefail; exec 2>/dev/null; " + command;
  const char* argv[] = {"bash", "-c", script.c_str(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "bash", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
    return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline Bytes slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void spit(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A binary PGM (P5, maxval below 256) as a bitmap: 0 is black, as
// ImageMagick writes bilevel pictures (its PBM writer is much slower).
inline std::optional<BitmapModel> readPgm(const std::string& path) {
  Bytes b = slurp(path);
  size_t at = 0;
  auto number = [&]() -> std::optional<uint32_t> {
    while (at < b.size() && (isspace(b[at]) || b[at] == '#')) {
      if (b[at] == '#')
        while (at < b.size() && b[at] != '\n') ++at;
      else
        ++at;
    }
    uint64_t v = 0;
    size_t start = at;
    while (at < b.size() && isdigit(b[at]) && v <= (1u << 24)) v = v * 10 + uint64_t(b[at++] - '0');
    if (at == start || v > (1u << 24)) return std::nullopt;
    return uint32_t(v);
  };
  if (b.size() < 2 || b[0] != 'P' || b[1] != '5') return std::nullopt;
  at = 2;
  auto columns = number(), rows = number(), maxval = number();
  if (!columns || !rows || !maxval || *maxval == 0 || *maxval > 255) return std::nullopt;
  ++at;
  if (b.size() < at + size_t(*columns) * *rows) return std::nullopt;
  BitmapModel m(*rows, *columns);
  for (uint32_t y = 0; y < m.rows; ++y)
    for (uint32_t x = 0; x < m.columns; ++x) m.set(x, y, b[at + size_t(y) * m.columns + x] == 0);
  return m;
}

}  // namespace plottertest
