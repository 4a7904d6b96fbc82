// Bad files are refused with "FILE:LINE: reason" naming the line at fault,
// never a crash or a hang: truncation anywhere, wrong codes and values,
// absurd counts, cycles of block references, broken handles. Unknown kinds
// are left out with a warning naming the line and type.
#include "host/dxf/dxf.h"
#include "sampledrawing.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace host;

constexpr const char *kHead = "0|SECTION|2|HEADER|9|$ACADVER|1|AC1015|0|ENDSEC|";
constexpr const char *kBlocks = "0|SECTION|2|BLOCKS|";
constexpr const char *kEntities = "0|SECTION|2|ENTITIES|";
constexpr const char *kEnd = "0|ENDSEC|0|EOF";

// Pairs written "code|value|code|value..."; an @ in front of an item marks
// the line a refusal must name. Returns the file text and that line.
std::pair<std::string, int> file(const std::string &compact) {
  // Each item becomes one line, so the item count is the line number. For "0|LINE|5|@XYZ|" the
  // text is four lines, the fourth being XYZ, and the marked line is 4. A bar at the very end adds
  // no line, since getline finds nothing after it.
  std::string out;
  int line = 0, marked = 0;
  std::istringstream in(compact);
  std::string item;
  while (std::getline(in, item, '|')) {
    ++line;
    if (!item.empty() && item[0] == '@') {
      marked = line;
      item.erase(0, 1);
    }
    out += item + "\n";
  }
  return {out, marked};
}

struct Case {
  const char *what;
  std::string body;
  const char *reason; // a word the message must hold
};

TEST(DxfBadInput, RefusalsNameTheFileAndLine) {
  const std::string h = kHead;
  const std::string aLine = "0|LINE|5|20|8|0|10|0|20|0|11|1|21|1|";
  // The mark goes where the fault can be told. A bad code or value is named on its own line, while
  // something absent, such as the radius of a CIRCLE or the SEQEND of a POLYLINE, is named on the
  // 0 line that opens the entity. In the cycle of two, A inserts B before B is defined, and the
  // refusal is due at the INSERT in B that closes the loop.
  const std::vector<Case> cases = {
      {"binary", "@AutoCAD Binary DXF|", "binary"},
      {"old version", "0|SECTION|2|HEADER|@9|$ACADVER|1|AC1009|0|ENDSEC|" + std::string(kEnd), "older"},
      {"no header", "@0|SECTION|2|ENTITIES|" + std::string(kEnd), "HEADER"},
      {"no version", "0|SECTION|2|HEADER|9|$INSUNITS|70|4|@0|ENDSEC|" + std::string(kEnd), "version"},
      {"unknown code", h + kEntities + "0|LINE|5|20|@85|x|" + kEnd, "group code"},
      {"not a code", h + kEntities + "0|LINE|@ten|0|" + kEnd, "group code"},
      {"huge number", h + kEntities + "0|LINE|5|20|8|0|10|@1e400|20|0|11|1|21|1|" + kEnd, "finite"},
      {"nan", h + kEntities + "0|LINE|5|20|8|0|10|@nan|20|0|11|1|21|1|" + kEnd, "finite"},
      {"16-bit overflow", h + kEntities + "0|LINE|5|20|8|0|@62|@70000|" + kEnd, "range"},
      {"truncated", h + kEntities + aLine + "0|LINE|5|21|8|0|10|@0", "ends"},
      {"value missing", h + kEntities + "0|LINE|5|20|@10", "value"},
      {"no EOF", h + kEntities + aLine + "0|@ENDSEC", "ends"},
      {"duplicate handle", h + kEntities + aLine + "0|LINE|@5|20|8|0|10|0|20|0|11|1|21|1|" + kEnd, "twice"},
      {"handle zero", h + kEntities + "0|LINE|@5|0|8|0|10|0|20|0|11|1|21|1|" + kEnd, "handle 0"},
      {"bad handle", h + kEntities + "0|LINE|5|@XYZ|" + kEnd, "hexadecimal"},
      {"missing field", h + kEntities + "@0|CIRCLE|5|20|8|0|10|0|20|0|" + kEnd, "CIRCLE"},
      {"absurd count", h + kEntities + "@0|LWPOLYLINE|5|20|8|0|90|2000000000|70|0|10|0|20|0|10|1|20|1|" + kEnd,
       "LWPOLYLINE"},
      {"absurd path count", h + kEntities + "@0|HATCH|5|20|8|0|10|0|20|0|30|0|2|SOLID|70|1|71|0|91|99999999|" + kEnd,
       "HATCH"},
      {"no SEQEND", h + kEntities + "@0|POLYLINE|5|20|8|0|66|1|10|0|20|0|30|0|70|0|0|VERTEX|5|21|8|0|10|0|20|0|" + kEnd,
       "SEQEND"},
      {"foreign sub-entity", h + kEntities + "0|POLYLINE|5|20|8|0|66|1|10|0|20|0|30|0|70|0|@0|ATTRIB|5|21|" + kEnd,
       "SEQEND"},
      {"unclosed group", h + kEntities + "0|LINE|5|20|@102|{ACAD_REACTORS|330|1|0|LINE|" + kEnd, "not closed"},
      {"no ENDBLK", h + kBlocks + "@0|BLOCK|5|20|8|0|2|A|70|0|10|0|20|0|30|0|0|ENDSEC|0|EOF", "ENDBLK"},
      {"undefined block", h + kEntities + "@0|INSERT|5|20|8|0|2|NOWHERE|10|0|20|0|30|0|" + kEnd, "NOWHERE"},
      {"self reference",
       h + kBlocks + "0|BLOCK|5|20|8|0|2|A|70|0|10|0|20|0|30|0|@0|INSERT|5|21|8|0|2|A|10|0|20|0|30|0|0|ENDBLK|5|22|" +
           kEnd,
       "cycle"},
      {"cycle of two",
       h + kBlocks + "0|BLOCK|5|20|8|0|2|A|70|0|10|0|20|0|30|0|0|INSERT|5|21|8|0|2|B|10|0|20|0|30|0|0|ENDBLK|5|22|" +
           "0|BLOCK|5|30|8|0|2|B|70|0|10|0|20|0|30|0|@0|INSERT|5|31|8|0|2|A|10|0|20|0|30|0|0|ENDBLK|5|32|" + kEnd,
       "cycle"},
      {"image without definition",
       h + kEntities + "@0|IMAGE|5|20|8|0|90|0|10|0|20|0|30|0|11|1|21|0|31|0|12|0|22|1|32|0|13|10|23|10|340|99|70|1|" +
           kEnd,
       "definition"},
      {"overlong line", h + kEntities + "0|LINE|5|20|1|@" + std::string(5000, 'x') + "|" + kEnd, "longer"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const auto [text, line] = file(c.body);
    dxf::ReadResult r = dxf::readDxf(text, "bad.dxf");
    EXPECT_FALSE(r.db);
    EXPECT_TRUE(r.error.starts_with("bad.dxf:" + std::to_string(line) + ": ")) << r.error;
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
  }
}

TEST(DxfBadInput, UnknownKindsAreLeftOutWithTheirLine) {
  const auto [text, line] = file(std::string(kHead) + kEntities + "@0|3DFACE|5|20|8|0|10|0|20|0|30|0|" +
                                 "0|LINE|5|21|8|0|10|0|20|0|30|0|11|1|21|1|31|0|" + kEnd);
  dxf::ReadResult r = dxf::readDxf(text, "odd.dxf");
  ASSERT_TRUE(r.db) << r.error;
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_TRUE(r.warnings[0].starts_with("odd.dxf:" + std::to_string(line) + ": entity 3DFACE")) << r.warnings[0];
  auto *ms = dynamic_cast<const BlockRecord *>(r.db->peek(r.db->modelSpaceId()));
  EXPECT_EQ(ms->entities().size(), 1u);
}

TEST(DxfBadInput, EveryTruncationIsRefusedCleanly) {
  auto db = dxftest::sampleDrawing();
  std::string text, error;
  ASSERT_TRUE(dxf::writeDxf(*db, &text, &error)) << error;
  // Cut after every few lines, and inside lines.
  size_t cuts = 0;
  // The first cut leaves an empty text and the last still falls short of the whole. 97 is prime,
  // so the cuts land at shifting places within lines and pairs.
  for (size_t pos = 0; pos < text.size(); pos += 97) {
    dxf::ReadResult r = dxf::readDxf(std::string_view(text).substr(0, pos), "cut.dxf");
    EXPECT_FALSE(r.db) << "cut at " << pos;
    EXPECT_TRUE(r.error.starts_with("cut.dxf:")) << r.error;
    ++cuts;
  }
  // Keeps the sweep from passing on a text too short to test much: over 100 cuts need more than
  // 9700 bytes.
  EXPECT_GT(cuts, 100u);
  EXPECT_TRUE(dxf::readDxf(text, "whole.dxf").db);
}

TEST(DxfBadInput, CarriageReturnsAndByteOrderMarkReadAlike) {
  auto db = dxftest::sampleDrawing();
  std::string text, error;
  ASSERT_TRUE(dxf::writeDxf(*db, &text, &error)) << error;
  std::string crlf = "\xEF\xBB\xBF";
  for (char c : text) {
    if (c == '\n') crlf += "\r\n";
    else crlf += c;
  }
  dxf::ReadResult r = dxf::readDxf(crlf, "crlf.dxf");
  ASSERT_TRUE(r.db) << r.error;
  dxftest::expectSameDrawing(*r.db, *db);
}

} // namespace
