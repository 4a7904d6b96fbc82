// The database with every allocation failed in turn: each call either
// succeeds or leaves the drawing exactly as it was (the failure surfacing
// from the call, never from a close in a destructor), and nothing leaks.
#include "dbtestkit.h"

#include "host/db/block.h"

#include "tests/support/failing_new.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

namespace {

using namespace host;
using namespace host::test;

// A reactor that is told everything and allocates nothing, so that the
// notification paths run without adding failures of their own.
struct Counter : ObjectReactor, DatabaseReactor {
  int calls = 0;
  void modified(const DbObject &) override { ++calls; }
  void objectClosed(ObjectId) override { ++calls; }
  void cancelled(const DbObject &) override { ++calls; }
  void erased(const DbObject &, bool) override { ++calls; }
  void objectAppended(const Database &, const DbObject &) override { ++calls; }
  void objectModified(const Database &, const DbObject &) override { ++calls; }
  void objectErased(const Database &, const DbObject &, bool) override { ++calls; }
};

// A snapshot taken with failures held off.
struct Paused {
  long saved = testsupport::allocationsLeft.exchange(-1);
  ~Paused() { testsupport::allocationsLeft = saved; }
};

struct Drawing {
  Counter counter; // outlives the database, which says goodbye to it
  Database db;
  std::vector<ObjectId> ids;
  ObjectId block;
  Drawing() {
    for (int i = 0; i < 300; ++i) ids.push_back(append(db, i % 2 ? line(i, 0, i, 1) : circle(i, i, 1)));
    auto b = std::make_unique<BlockRecord>("BOLT");
    EXPECT_EQ(db.addRecord(TableKind::Block, std::move(b), &block), Es::Ok);
    append(db, circle(0, 0, 2), block);
    db.addReactor(&counter);
    auto e = db.open(ids[10], OpenMode::ForWrite);
    e->addReactor(&counter);
  }
  ~Drawing() { db.removeReactor(&counter); }
};

// One step of the sequence: false when it reported a failure.
using Step = std::function<bool(Drawing &)>;

bool moveEntity(Drawing &d, ObjectId id) {
  auto e = d.db.open<Entity>(id, OpenMode::ForWrite);
  if (!e) return false;
  if (auto *c = std::get_if<CircleData>(e->editData())) c->radius += 1;
  if (auto *l = std::get_if<LineData>(e->editData())) l->end.x += 1;
  return true;
}

const std::vector<Step> &sequence() {
  static const std::vector<Step> steps = {
      [](Drawing &d) { return moveEntity(d, d.ids[10]); },
      [](Drawing &d) { return d.db.appendEntity(line(0, 0, 5, 5)) == Es::Ok; },
      [](Drawing &d) { return d.db.erase(d.ids[20]) == Es::Ok; },
      // A command's calls, each on its own, inside one undo group.
      [](Drawing &d) { return d.db.beginUndoGroup(), true; },
      [](Drawing &d) { return moveEntity(d, d.ids[11]); },
      [](Drawing &d) { return d.db.sysVars().set("TEXTSIZE", 7.0) == Es::Ok; },
      [](Drawing &d) { return d.db.appendEntity(circle(1, 2, 3), d.block) == Es::Ok; },
      [](Drawing &d) { return d.db.erase(d.ids[12]) == Es::Ok; },
      [](Drawing &d) { return d.db.endUndoGroup(), true; },
      [](Drawing &d) {
        // An append into a block the caller has open for write, then a close.
        auto b = d.db.open<BlockRecord>(d.block, OpenMode::ForWrite);
        return b && d.db.appendEntity(line(1, 1, 2, 2), d.block) == Es::Ok;
      },
      [](Drawing &d) { return d.db.undo() == Es::Ok; },
      [](Drawing &d) { return d.db.undo() == Es::Ok; },
      [](Drawing &d) { return d.db.undo() == Es::Ok; },
  };
  return steps;
}

TEST(DbAllocationFailure, EveryCallSucceedsOrLeavesTheDrawingAsItWas) {
  bool completed = false;
  long failures = 0;
  const std::vector<Step> &steps = sequence();
  for (long n = 0; !completed && n < 100000; ++n) {
    Drawing d;
    testsupport::allocationsLeft = n;
    std::size_t step = 0;
    for (; step < steps.size(); ++step) {
      std::unique_ptr<Snapshot> before;
      std::size_t undoSteps = 0;
      bool groupOpen = false;
      {
        Paused p;
        before = std::make_unique<Snapshot>(d.db);
        undoSteps = d.db.undoSteps();
        groupOpen = d.db.undoGroupOpen();
      }
      bool ok = false;
      try {
        ok = steps[step](d);
      } catch (const std::bad_alloc &) {
      }
      Paused p;
      if (ok) continue;
      ++failures;
      EXPECT_EQ(before->differenceTo(d.db), "") << "allocation " << n << " step " << step;
      EXPECT_EQ(d.db.undoSteps(), undoSteps) << "allocation " << n << " step " << step;
      EXPECT_EQ(d.db.undoGroupOpen(), groupOpen);
      break;
    }
    testsupport::allocationsLeft = -1;
    completed = step == steps.size();
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_TRUE(completed);
  EXPECT_GT(failures, 20);
}

// Appending does not copy the block's list: the memory asked per append stays
// the same when the list is 20 times longer.
TEST(DbAllocationFailure, AppendDoesNotCopyTheBlockList) {
  Database db;
  auto bytesFor = [&](int count) {
    unsigned long long start = testsupport::bytesAsked;
    for (int i = 0; i < count; ++i) append(db, line(i, 0, i, 1));
    return testsupport::bytesAsked - start;
  };
  unsigned long long first = bytesFor(1000);
  bytesFor(18000);
  unsigned long long last = bytesFor(1000);
  EXPECT_EQ(db.undoSteps(), 20000u);
  // A copy of the list per append would ask 160 bytes per entity already there.
  EXPECT_LT(last, first * 2);
}

} // namespace
