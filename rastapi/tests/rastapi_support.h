// Shared by the image API tests: a snapshot of everything a refused call must
// leave alone, and the table runner that makes each refusal and checks its
// result, its code and that nothing changed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rastapi/rastapi.h"
#include "tests/support/bitmap_model.h"

namespace apitest {

struct Snapshot {
  testsupport::BitmapModel pixels{1, 1};
  float rowDPI = 0, columnDPI = 0;
  int32_t journalingEnabled = 0, journalCount = 0;
  bool protectedPicture = false;

  bool operator==(const Snapshot& o) const {
    return pixels == o.pixels && rowDPI == o.rowDPI && columnDPI == o.columnDPI &&
           journalingEnabled == o.journalingEnabled && journalCount == o.journalCount &&
           protectedPicture == o.protectedPicture;
  }
};

inline Snapshot snapshot(const TPicture* p) {
  Snapshot s;
  s.pixels = testsupport::modelFromPicture(p);
  s.rowDPI = p->rowDPI;
  s.columnDPI = p->columnDPI;
  s.journalingEnabled = p->journalingEnabled;
  s.journalCount = p->journalCount;
  s.protectedPicture = pictureIsProtected(p);
  return s;
}

// One refused call: its result as a double (a pointer counts 1 when not null),
// and the code it must leave.
struct Refusal {
  std::string name;
  std::function<double()> call;
  rastErrorCode code;
};

// Runs every refusal against the pictures and contexts it may touch, each
// starting from a clear error word.
inline void expectRefusals(const std::vector<Refusal>& cases, std::vector<TPicture*> pictures,
                           std::vector<rastGCRecord*> contexts = {}) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Snapshot> before;
    for (TPicture* p : pictures) before.push_back(snapshot(p));
    std::vector<rastGCRecord> gcBefore;
    for (rastGCRecord* gc : contexts) gcBefore.push_back(*gc);
    rastLastError = RAST_OK;
    EXPECT_EQ(c.call(), 0.0);
    EXPECT_EQ(rastLastError, c.code);
    for (size_t i = 0; i < pictures.size(); ++i) EXPECT_TRUE(snapshot(pictures[i]) == before[i]);
    for (size_t i = 0; i < contexts.size(); ++i) {
      EXPECT_EQ(contexts[i]->colour, gcBefore[i].colour);
      EXPECT_EQ(contexts[i]->lineWidth, gcBefore[i].lineWidth);
    }
  }
}

inline double ok(const void* p) { return p != nullptr ? 1.0 : 0.0; }

}  // namespace apitest
