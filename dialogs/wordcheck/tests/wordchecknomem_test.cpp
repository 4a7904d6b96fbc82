// The exported call with each of its allocations failed in turn: it answers
// 0 and leaves every buffer of the caller as it was, or, once no allocation
// fails, does the whole OK. The program's own operator new stands in for the
// heap running out, for the library and the host alike.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dialogs/wordcheck/wordcheck.h"
#include "host/app/session.h"
#include "host/script/script.h"

namespace {

long failAt = 0; // the allocation to fail, counting down; 0 fails none

void *allocate(std::size_t size) {
  if (failAt > 0 && --failAt == 0) throw std::bad_alloc();
  if (void *p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

} // namespace

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {

const char *idText(int id) {
  static char text[16];
  std::snprintf(text, sizeof text, "t%d", id);
  return text;
}

void paint(int, int, ocrSpanFunc span) { span(1, 400, 100); }

} // namespace

TEST(WordcheckNoMemory, EachFailedAllocationCancelsAndLeavesTheCallersBuffers) {
  long completed = 0;
  for (long n = 1; n < 5000 && !completed; ++n) {
    SCOPED_TRACE(n);
    host::ScriptSource script("!wordcheck text \"\"\n!wordcheck ok\n!msgbox ok\n!wordcheck text Wort\n"
                              "!wordcheck size 9\n!wordcheck no\n!wordcheck ok\n",
                              "t.scr");
    host::Session session(script, [](std::string_view) {});
    char text[16];
    std::memset(text, 'Z', sizeof text);
    std::strcpy(text, "word");
    double size = 2, orientation = 0;
    int accepted = 7, train = 7, unchanged = 7;
    failAt = n;
    const int result = RastStartDialog(nullptr, 0, 2, text, 8, &size, &orientation, 50, 255, 0, 0, 0, 0, 0, 0, 255, 0,
                                       paint, paint, &accepted, &train, &unchanged, idText);
    const bool failed = failAt == 0;
    failAt = 0;
    if (!failed) {
      ASSERT_EQ(result, 1);
      EXPECT_STREQ(text, "Wort");
      EXPECT_EQ(size, 9);
      EXPECT_EQ(train, 0);
      EXPECT_EQ(unchanged, 0);
      completed = n;
      continue;
    }
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(text, "word");
    EXPECT_EQ(text[5], 'Z');
    EXPECT_EQ(size, 2);
    EXPECT_EQ(orientation, 0);
    EXPECT_EQ(accepted, 7);
    EXPECT_EQ(train, 7);
    EXPECT_EQ(unchanged, 7);
  }
  // The dialog allocates (texts, panel, answers, the message box), so some
  // runs must have failed before one completed.
  EXPECT_GT(completed, 10);
}
