// An attach with each of its allocations failing in turn: it either attaches
// the whole image or leaves the drawing as it was (no definition, entity,
// reactor object or dictionary left behind), and reactors stay switched on.
#include "tests/support/failing_new.h"

#include "plugin/images/tests/imagetest.h"

#include <algorithm>

#include "plugin/images/imageentity.h"

using imagetest::Session;
using imagetest::scratch;
using imagetest::writeTiff;

namespace {

int attachWithFailure(const std::string &path, long failAt) {
  const double origin[2] = {0, 0};
  std::string name = "image";
  host::ObjectId id;
  testsupport::allocationsLeft = failAt;
  int result = 0;
  try {
    result = CreateImageDefAndEntity(name, path, origin, 1, 1, 0, 0, 3, 1, 0, &id, "");
  } catch (const std::bad_alloc &) {
    result = -1;
  }
  testsupport::allocationsLeft = -1;
  return result;
}

} // namespace

TEST(AttachMemory, EachFailingAllocationAttachesAllOrNothing) {
  const std::string path = writeTiff(scratch("memory") / "scan.tif", 300, 200, 300);
  long count = 0;
  {
    // Count the allocations of one attach.
    Session s;
    testsupport::allocationsLeft = 1L << 40;
    const double origin[2] = {0, 0};
    std::string name = "image";
    host::ObjectId id;
    ASSERT_EQ(CreateImageDefAndEntity(name, path, origin, 1, 1, 0, 0, 3, 1, 0, &id, ""), 1);
    count = (1L << 40) - testsupport::allocationsLeft.load();
    testsupport::allocationsLeft = -1;
  }
  ASSERT_GT(count, 0);
  for (long n = 0; n < count; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n + 1) + " of " + std::to_string(count));
    Session s;
    const std::vector<host::ObjectId> before = s.db().allIds();
    const int result = attachWithFailure(path, n);
    EXPECT_TRUE(s.db().imageDefReactorsEnabled());
    if (result == 1) {
      EXPECT_EQ(s.liveCount("IMAGE"), 1);
      EXPECT_EQ(s.liveCount("IMAGEDEF"), 1);
      continue;
    }
    EXPECT_EQ(s.liveCount("IMAGE"), 0);
    EXPECT_EQ(s.liveCount("IMAGEDEF"), 0);
    EXPECT_EQ(s.liveCount("IMAGEDEF_REACTOR"), 0);
    EXPECT_TRUE(s.imageNames().empty());
    // Nothing appended stays: every live object was there before.
    for (host::ObjectId id : s.db().allIds()) {
      const host::DbObject *o = s.db().peek(id);
      if (o && !o->isErased()) {
        EXPECT_NE(std::find(before.begin(), before.end(), id), before.end()) << o->kindName();
      }
    }
  }
}
