// Test support for the translator: a recorder of the message boxes shown, a
// private temporary folder, a child process without root's rights, the driver
// run on an argument list, and pages written and read through the file layer.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvane/rio/tests/rio_test_support.h"
#include "platform/messagebox.h"
#include "translator/translate.h"

namespace translatortest {

using riotest::Bytes;
using riotest::Page;

// Records every message box while it lives (caption and text), answering OK.
class Messages {
 public:
  Messages() { previous_ = SetMessageBoxHandler(record, this, &previousArg_); }
  ~Messages() { SetMessageBoxHandler(previous_, previousArg_, nullptr); }
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& m : shown) out.push_back(m.text);
    return out;
  }
  void clear() { shown.clear(); }

  struct Shown {
    std::string caption;
    std::string text;
    uint32_t style;
  };
  std::vector<Shown> shown;

 private:
  static int32_t record(const char* text, const char* caption, uint32_t style, void* arg) {
    static_cast<Messages*>(arg)->shown.push_back({caption, text, style});
    return IDOK;
  }
  MessageBoxHandler previous_ = nullptr;
  void* previousArg_ = nullptr;
};

// A new folder under the tests' temporary folder (or the given one), removed
// with everything in it.
class TempDir {
 public:
  explicit TempDir(const std::string& base = KORVANE_TEST_TMP) {
    std::filesystem::create_directories(base);
    std::string pattern = base + "/translatorXXXXXX";
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    EXPECT_FALSE(path_.empty());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string path_;
};

// Runs the body in a child process with the rights of an ordinary user, so
// that file permissions hold even when the tests run as root (root may write
// any file): as root the child takes the user and group "nobody" (65534)
// first. The body gets a folder of its own that the user may write, and
// answers 0 when every check held, else the number of the check that failed.
// The result is the body's answer; 100 when the rights could not be dropped.
inline int asOrdinaryUser(const std::function<int(const TempDir&)>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(100);
    int result = 0;
    {
      TempDir dir(std::filesystem::temp_directory_path().string());
      result = dir.path().empty() ? 101 : body(dir);
    }
    std::fflush(nullptr);
    _exit(result);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return 102;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 103;
}

// Points XDG_CONFIG_HOME (and so the registry) at a folder of its own while it lives.
class ConfigHome {
 public:
  ConfigHome() {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
    setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
  }
  ~ConfigHome() {
    if (saved_) setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
  }
  ConfigHome(const ConfigHome&) = delete;
  ConfigHome& operator=(const ConfigHome&) = delete;

 private:
  TempDir dir_;
  std::optional<std::string> saved_;
};

inline void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

// The driver on the arguments after the program's name; the vector as the
// driver left it (lower-cased output name) through *after when asked for.
inline int32_t translate(const std::vector<std::string>& args,
                         std::vector<std::string>* after = nullptr) {
  std::vector<std::string> storage = {"imgconvert"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  int32_t r = TranslateMain(int32_t(argv.size()), argv.data());
  if (after) {
    after->clear();
    for (char* a : argv) after->push_back(a);
  }
  return r;
}

// A page of the size whose row y holds the given runs (run list without terminator).
inline Page pageOf(int32_t columns, int32_t rows, double dpi,
                   const std::vector<riotest::Row>& runs) {
  Page p;
  p.columns = columns;
  p.rows = rows;
  p.columnDpi = p.rowDpi = dpi;
  p.runs = runs;
  p.runs.resize(size_t(rows));
  return p;
}

// A drawing-like page: frame, a few lines, a filled block, noise rows, an
// empty row, a full row and alternating pixels (the longest run list).
inline Page samplePage(int32_t columns, int32_t rows, double dpi, uint32_t seed = 7) {
  std::mt19937 rng(seed);
  std::vector<riotest::Row> runs{size_t(rows)};
  for (int32_t y = 0; y < rows; ++y) {
    riotest::Row& r = runs[size_t(y)];
    if (y == 0 || y == rows - 1) {
      r = {0, columns};
    } else if (y == 3) {
      for (int32_t x = 0; x < columns; x += 2) r.insert(r.end(), {x, x + 1});
    } else if (y == 5) {
      // empty
    } else {
      std::vector<bool> px(size_t(columns), false);
      px[0] = px[size_t(columns - 1)] = true;
      for (int32_t x = columns / 4; x < columns / 3; ++x) px[size_t(x)] = y > rows / 3 && y < rows / 2;
      for (int k = 0; k < 3; ++k) px[size_t(rng() % uint32_t(columns))] = true;
      if (y % 7 == 0)
        for (int32_t x = columns / 2; x < columns; ++x) px[size_t(x)] = true;
      for (int32_t x = 0; x < columns;) {
        if (!px[size_t(x)]) {
          ++x;
          continue;
        }
        int32_t s = x;
        while (x < columns && px[size_t(x)]) ++x;
        r.insert(r.end(), {s, x});
      }
    }
  }
  return pageOf(columns, rows, dpi, runs);
}

// The page's rows as a plain bitmap of the given width (pixels beyond cut),
// so pages of different widths compare with white padding.
inline std::vector<std::vector<uint8_t>> pixels(const Page& p, int32_t columns, int32_t rows) {
  std::vector<std::vector<uint8_t>> out(size_t(rows), std::vector<uint8_t>(size_t(columns), 0));
  for (int32_t y = 0; y < rows && y < int32_t(p.runs.size()); ++y)
    for (size_t i = 0; i + 1 < p.runs[size_t(y)].size(); i += 2)
      for (int32_t x = p.runs[size_t(y)][i]; x < p.runs[size_t(y)][i + 1] && x < columns; ++x)
        out[size_t(y)][size_t(x)] = 1;
  return out;
}

// The file read back holds the page's pixels, with only white beyond them.
inline void expectSamePixels(const Page& expected, const Page& got) {
  ASSERT_GE(got.columns, expected.columns);
  ASSERT_GE(got.rows, expected.rows);
  EXPECT_EQ(pixels(got, got.columns, got.rows), pixels(expected, got.columns, got.rows));
}

}  // namespace translatortest
