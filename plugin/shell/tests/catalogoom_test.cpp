// Reading a catalogue when memory runs out: whichever allocation fails, the
// reader gives no table (never a partial one) and leaks nothing.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "catalogfixture.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/catalogreader.h"
#include "tests/support/failing_new.h"

namespace {

// Repeats the same read with 0, 1, 2 and so on allocations allowed, until one read gets through
// without a refusal.
TEST(CatalogueReaderMemory, EveryFailedAllocationGivesNoTable) {
  std::initializer_list<std::string> texts = {"one", "two", std::string(300, 'x'), "", "last"};
  std::string many;
  for (int i = 0; i < 25; ++i) many += "|text " + std::to_string(i) + "|";
  const auto path = catalogtest::scratch("oom") / "c.pmt";
  catalogtest::writeBytes(path, catalogtest::catalogue(texts) + catalogtest::stored(many));
  bool finished = false;
  for (long n = 0; !finished && n < 100000; ++n) {
    std::FILE *f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    testsupport::allocationsLeft = n;
    std::unique_ptr<PromptTable> table = ParsePromptFile(f, ModuleCodePage());
    // A counter still at zero or above means no allocation was refused. It is read before the
    // reset to -1, which switches the failures off so that the test's own code can allocate again.
    finished = testsupport::allocationsLeft.load() >= 0;
    testsupport::allocationsLeft = -1;
    std::fclose(f);
    if (finished) {
      ASSERT_TRUE(table);
      // Five texts from the list and 25 appended ones make 30; the last, at index 29, is "text
      // 24".
      EXPECT_EQ(table->count, 30);
      EXPECT_STREQ(table->texts[29], "text 24");
    } else {
      EXPECT_FALSE(table) << "allocation " << n;
    }
  }
  EXPECT_TRUE(finished);
}

} // namespace
