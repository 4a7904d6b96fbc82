// Shared test support: a scratch folder made current (the error log lands in
// it), a fixed log clock, the object memory around each test and a handler
// that records reports instead of throwing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cr2vlib/ogmm.h"
#include "cr2vlib/vrerror.h"
#include "cr2vlib/vrstruct.h"
#include "platform/heap.h"

namespace vrtest {

struct Report {
  int level;
  std::string message;
  long length;
};

inline std::vector<Report>& reports() {
  static std::vector<Report> all;
  return all;
}

inline void recordingHandler(int level, const char* message, const void*, long length) {
  reports().push_back({level, message ? message : "", length});
}

// 2026-12-15 17:25:00 UTC
inline std::time_t fixedClock() { return 1797355500; }

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class InScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    old = std::filesystem::current_path();
    folder = std::filesystem::path(KORVANE_TEST_TMP) / "cr2vlib" /
             ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() /
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    previousClock = vrSetLogClock(fixedClock);
    reports().clear();
    vrLastErrorCode = 0;
  }
  void TearDown() override {
    vrSetLogClock(previousClock);
    std::filesystem::current_path(old);
  }
  std::string log() const { return readFile(folder / "qel.err"); }
  std::filesystem::path old, folder;
  vrClock previousClock = nullptr;
};

// Object memory ready, a recording handler installed.
class WithMemory : public InScratchFolder {
 protected:
  void SetUp() override {
    InScratchFolder::SetUp();
    ASSERT_EQ(VYR_initOGMMPool(), 1);
  }
  void TearDown() override {
    ogmmDestroy();
    InScratchFolder::TearDown();
  }
};

// An empty record store with one object current.
inline void freshObject() {
  V_End_selection();
  V_Set_root(nullptr);
  V_Set_current_object(V_Create_object());
}

// Object memory ready and an empty record store with one object current.
class WithObject : public WithMemory {
 protected:
  void SetUp() override {
    WithMemory::SetUp();
    freshObject();
  }
};

// Installs the recording handler for a scope.
struct RecordReports {
  RecordReports() : previous(vrSetErrorHandler(recordingHandler)) {}
  ~RecordReports() { vrSetErrorHandler(previous); }
  vrErrorHandler previous;
};

// After a whole run that made `needed` allocations: the pass again once per
// allocation with that one failing, on state that prepare() rebuilds. Each
// failure must be met and end the pass with the memory error; check() then
// judges what the failed pass left.
template <class Prepare, class Run, class Check>
void failEachPassAllocation(long needed, Prepare prepare, Run run, Check check) {
  ASSERT_GT(needed, 0);
  for (long n = 1; n <= needed; ++n) {
    SCOPED_TRACE(n);
    prepare();
    heapFailAt(n);
    const int status = vrRunGuarded(run);
    const bool seen = heapFailureSeen();
    heapFailAt(0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(status, VR_ERR_NOMEM);
    check();
  }
}

// The same under the default handler, which ends the pass, and under a
// recording one that returns, so that the pass goes on past the failure and
// ends with status 0. prepare() rebuilds the state and run() answers the
// pass's status; check(returning) judges what each pass left.
template <class Prepare, class Run, class Check>
void failEachAllocationBothWays(long needed, Prepare prepare, Run run, Check check) {
  ASSERT_GT(needed, 0);
  for (bool returning : {false, true}) {
    for (long k = 1; k <= needed; ++k) {
      SCOPED_TRACE(std::string(returning ? "returning " : "throwing ") + std::to_string(k));
      prepare();
      std::unique_ptr<RecordReports> recording(returning ? new RecordReports : nullptr);
      heapFailAt(k);
      const int status = run();
      const bool seen = heapFailureSeen();
      heapFailAt(0);
      EXPECT_TRUE(seen);
      EXPECT_EQ(status, returning ? 0 : VR_ERR_NOMEM);
      check(returning);
    }
  }
}

}  // namespace vrtest
