// The catalogue byte format as the reader takes it: header lines, stored
// complements, the kept 0xE5, 0x1A as the end, CR LF, the 1,024-byte limit,
// bytes between records, lead bytes, and the lookups' fixed texts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogfixture.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/catalogreader.h"

using catalogtest::catalogue;
using catalogtest::stored;

namespace {

std::unique_ptr<PromptTable> parse(const std::string &bytes,
                                   const CodePageInfo &codePage = ModuleCodePage()) {
  const auto path = catalogtest::scratch("reader") / "catalogue.pmt";
  catalogtest::writeBytes(path, bytes);
  std::FILE *f = std::fopen(path.c_str(), "r");
  EXPECT_NE(f, nullptr);
  auto table = ParsePromptFile(f, codePage);
  std::fclose(f);
  return table;
}

std::vector<std::string> texts(const PromptTable &t) {
  std::vector<std::string> out;
  for (int n = 0; n < t.count; ++n) out.emplace_back(t.texts[n]);
  EXPECT_EQ(t.texts[t.count], nullptr);
  return out;
}

using Texts = std::vector<std::string>;

TEST(CatalogueReader, RecordsBecomeTextsInFileOrder) {
  auto t = parse(catalogue({"Select objects: ", "", "two\nlines", "100 %d%%"}));
  ASSERT_TRUE(t);
  EXPECT_EQ(texts(*t), (Texts{"Select objects: ", "", "two\nlines", "100 %d%%"}));
}

TEST(CatalogueReader, SeveralHeaderLinesAreSkipped) {
  auto t = parse(stored("$ one\n$ two\n$\n|a|") + stored("|b|"));
  ASSERT_TRUE(t);
  EXPECT_EQ(texts(*t), (Texts{"a", "b"}));
}

TEST(CatalogueReader, BodyMayStartWithTheFirstRecord) {
  auto t = parse(stored("$h\n|first|x|second|"));
  ASSERT_TRUE(t);
  // "x" lies between records.
  EXPECT_EQ(texts(*t), (Texts{"first", "second"}));
}

TEST(CatalogueReader, NoTableWithoutHeaderOrForEmptyFile) {
  EXPECT_FALSE(parse(""));
  // A plain '$' (not complemented) is no header.
  EXPECT_FALSE(parse("$ header\n|a|"));
  EXPECT_FALSE(parse(stored("|a|")));
}

TEST(CatalogueReader, OnlyHeadersGiveAnEmptyTable) {
  for (const char *plain : {"$ only\n", "$ one\n$ two\n", "$ cut inside the header",
                                   "$"}) {
    auto t = parse(stored(plain));
    ASSERT_TRUE(t) << plain;
    EXPECT_EQ(t->count, 0);
    EXPECT_STREQ(GetPromptText(t.get(), 0), "Prompt out of range of table!");
  }
}

TEST(CatalogueReader, StoredE5IsThePlainByte) {
  // U+5B57 is E5 AD 97: its first byte is stored as itself.
  const std::string bytes = catalogue({"\xE5\xAD\x97"});
  ASSERT_NE(bytes.find('\xE5'), std::string::npos);
  auto t = parse(bytes);
  ASSERT_TRUE(t);
  EXPECT_EQ(texts(*t), (Texts{"\xE5\xAD\x97"}));
}

TEST(CatalogueReader, Raw1AEndsTheFileWhereverItStands) {
  // Inside the second record: that record is dropped.
  auto inRecord = parse(stored("$h\n|one||tw") + "\x1A" + stored("o||three|"));
  ASSERT_TRUE(inRecord);
  EXPECT_EQ(texts(*inRecord), (Texts{"one"}));
  // Between records: both before it are kept.
  auto between = parse(stored("$h\n|one||two|\n") + "\x1A" + stored("|three|"));
  ASSERT_TRUE(between);
  EXPECT_EQ(texts(*between), (Texts{"one", "two"}));
  // In the header: an empty table.
  auto header = parse(stored("$he") + "\x1A" + stored("ader\n|a|"));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->count, 0);
}

TEST(CatalogueReader, RawCrLfReadsAsOneLineFeed) {
  // A stored 0x0A written by a text-mode writer on the catalogue's system
  // becomes CR LF: it reads back as one byte (plain 0xF5, not UTF-8, so one
  // replacement character); a lone CR stays a byte of its own.
  auto t = parse(stored("$h\n|a") + "\r\n" + stored("b||c") + "\r" + stored("d|"));
  ASSERT_TRUE(t);
  EXPECT_EQ(texts(*t), (Texts{"a\xEF\xBF\xBD" "b", "c\xEF\xBF\xBD" "d"}));
  // CR LF ends a header line like a stored newline does.
  auto header = parse(stored("$h") + "\r\n" + stored("|x|"));
  ASSERT_TRUE(header);
  EXPECT_EQ(texts(*header), (Texts{}));
}

TEST(CatalogueReader, RecordOf1024BytesIsReadAnd1025EndsReading) {
  const std::string full(1024, 'x');
  auto ok = parse(catalogue({"a", full, "b"}));
  ASSERT_TRUE(ok);
  EXPECT_EQ(texts(*ok), (Texts{"a", full, "b"}));

  testing::internal::CaptureStdout();
  auto cut = parse(catalogue({"a", full + "y", "b"}));
  const std::string said = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(cut);
  EXPECT_EQ(texts(*cut), (Texts{"a"}));
  EXPECT_EQ(said, "Prompt error, prompt too many characters\n");
}

TEST(CatalogueReader, BytesBetweenRecordsAreIgnored) {
  auto t = parse(stored("$h\n|one|\n12 a comment\n|two|  $ 7 \n|three|"));
  ASSERT_TRUE(t);
  EXPECT_EQ(texts(*t), (Texts{"one", "two", "three"}));
}

TEST(CatalogueReader, EndInsideARecordDropsIt) {
  auto t = parse(stored("$h\n|one||unfinished"));
  ASSERT_TRUE(t);
  EXPECT_EQ(texts(*t), (Texts{"one"}));
}

TEST(CatalogueReader, LeadByteKeepsAFollowingDelimiterInTheText) {
  const CodePageInfo doubleByte{2, {{{0x81, 0x9F}, {0xE0, 0xFC}}}};
  auto t = parse(stored("$h\n|a\x81|b||next|"), doubleByte);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->count, 2);
  // The pair 0x81 '|' is one character; not UTF-8, so it is replaced.
  EXPECT_EQ(std::string(t->texts[0]), "a\xEF\xBF\xBD|b");
  EXPECT_STREQ(t->texts[1], "next");
  // A lead byte at the end of the file: no record.
  auto cut = parse(stored("$h\n|x||a\x81"), doubleByte);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->count, 1);
}

TEST(CatalogueReader, InvalidTextStillFillsItsSlot) {
  auto t = parse(catalogue({"ok", "bad \xFF byte", "after"}));
  ASSERT_TRUE(t);
  EXPECT_EQ(texts(*t), (Texts{"ok", "bad \xEF\xBF\xBD byte", "after"}));
}

TEST(CatalogueReader, UnreadableFileGivesNoTable) {
  EXPECT_FALSE(LoadPromptTable(nullptr));
}

TEST(CatalogueLookup, FixedTextsOutsideTheTable) {
  EXPECT_STREQ(GetPromptText(nullptr, 0), "Prompt Table non-existent!");
  auto t = parse(catalogue({"zero", "one"}));
  ASSERT_TRUE(t);
  EXPECT_STREQ(GetPromptText(t.get(), 0), "zero");
  EXPECT_STREQ(GetPromptText(t.get(), 1), "one");
  EXPECT_STREQ(GetPromptText(t.get(), 2), "Prompt out of range of table!");
  EXPECT_STREQ(GetPromptText(t.get(), -1), "Prompt out of range of table!");
  EXPECT_STREQ(GetPromptText(t.get(), 1 << 30), "Prompt out of range of table!");
}

TEST(CatalogueConversions, CheckAndCopy) {
  char buffer[8];
  EXPECT_EQ(AnsiToWideBuf("abc", buffer, sizeof buffer), buffer);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(AnsiToWideBuf("12345678", buffer, sizeof buffer), nullptr); // no room for the zero
  EXPECT_EQ(AnsiToWideBuf("\xC3", buffer, sizeof buffer), nullptr);
  std::strcpy(buffer, "old");
  EXPECT_EQ(WideToAnsiBuf("\xFF", buffer, sizeof buffer), nullptr);
  EXPECT_STREQ(buffer, "");
  char *dup = AnsiToWideDup("\xC3\xA9t\xC3\xA9");
  ASSERT_NE(dup, nullptr);
  EXPECT_STREQ(dup, "\xC3\xA9t\xC3\xA9");
  std::free(dup);
  EXPECT_EQ(WideToAnsiDup("\xED\xA0\x80"), nullptr); // a surrogate
  EXPECT_EQ(AnsiToWideDup(nullptr), nullptr);
}

TEST(CatalogueConversions, LeadBytesOfUtf8) {
  EXPECT_EQ(IsSbcsOrLeadByte('a'), 0);
  EXPECT_EQ(IsSbcsOrLeadByte(0x80), 0);
  EXPECT_EQ(IsSbcsOrLeadByte(0xC3), 1);
  EXPECT_EQ(IsSbcsOrLeadByte(0xF4), 1);
  EXPECT_EQ(IsSbcsOrLeadByte(0xF5), 0);
}

} // namespace
