// Text codes turned into glyph numbers: percent codes, decimal and
// hexadecimal numbers, backslash sequences left as text, UTF-8 characters.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/rasterize/glyphs.h"

namespace {

// Sizes the buffer by bytes, as no case here yields more numbers than its text has bytes, then
// cuts it to the count DecodeTextCodes returns.
std::vector<int> decode(const std::string &text) {
  std::vector<int> codes(text.size() + 1);
  codes.resize(static_cast<size_t>(DecodeTextCodes(codes.data(), text.c_str())));
  return codes;
}

// After %% at most three digits are taken, so "%%1234" gives 123 and then '4'. A bad hex digit
// leaves the sequence as text, but text ending inside it gives nothing.
TEST(TextCodesTest, PercentAndBackslashCodesGiveTheirNumbers) {
  const struct {
    const char *text;
    std::vector<int> codes;
  } cases[] = {
      {"%%d", {5000}},
      {"%%D%%p%%c", {5000, 5001, 5002}},
      {"%%o%%U", {2001, 2002}},
      {"%%%", {'%'}},
      {"%%123", {123}},
      {"%%12x", {12, 'x'}},
      {"%%1234", {123, '4'}},
      {"%%q", {}},
      {"a%b", {'a', '%', 'b'}},
      {"%\\U+0041", {'%', 0x41}},
      {"%%\\U+00b0", {0xB0}},
      {"\\U+2205x", {0x2205, 'x'}},
      {"\\Ux", {'\\', 'U', 'x'}},
      {"\\x", {'\\', 'x'}},
      {"\\U+00g1", {'\\', 'U', '+', '0', '0', 'g', '1'}},
      {"\\U+00", {}},
      {"ab%%", {'a', 'b'}},
      {"\xc3\xa9\xe2\x88\x85", {0xE9, 0x2205}},
      {"\xff\xc3", {0xFF, 0xC3}},
  };
  for (const auto &c : cases) EXPECT_EQ(decode(c.text), c.codes) << c.text;
}

TEST(TextCodesTest, HexDigitsReadInEitherCase) {
  const int upper[4] = {'0', '0', 'B', '0'}, lower[4] = {'a', 'b', 'c', 'd'}, bad[4] = {'0', 'x', '1', '2'};
  EXPECT_EQ(HexDigitsValue(upper), 0xB0);
  EXPECT_EQ(HexDigitsValue(lower), 0xABCD);
  // One bad digit makes the whole value 0, so the result alone can't tell bad digits from four
  // zeros.
  EXPECT_EQ(HexDigitsValue(bad), 0);
}

} // namespace
