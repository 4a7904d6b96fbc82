// Group codes of the text kinds: text, multiline text, attribute definition,
// attribute, shape and geometric tolerance.
#include "host/db/kindgroups.h"

#include <cmath>

namespace host::kindgroups {

// The vertical alignment code of a text is 73, of attributes and their
// definitions 74 (73 is their field length there).
static void writeText(const TextData &d, int vAlignCode, GroupList &out) {
  // Group 11 is written for all alignments, so a list made here also meets the demand of readText
  // for an alignment point when the text is not left and baseline.
  out.insert(out.end(), {{10, d.position},
                         {40, d.height},
                         {1, d.text},
                         {50, d.rotation},
                         {41, d.widthFactor},
                         {51, d.oblique},
                         {7, d.style},
                         {71, d.generation},
                         {72, static_cast<int>(d.hAlign)},
                         {11, d.alignmentPoint},
                         {39, d.thickness},
                         {210, asPoint(d.normal)},
                         {vAlignCode, static_cast<int>(d.vAlign)}});
}

static bool readText(GroupReader &in, TextData &d, int vAlignCode) {
  in.point(10, d.position, true);
  in.real(40, d.height, true);
  in.text(1, d.text, true);
  in.real(50, d.rotation);
  in.real(41, d.widthFactor);
  in.real(51, d.oblique);
  in.text(7, d.style);
  in.integer(71, d.generation);
  // Plain integers hold the alignments until their ranges are checked, so no unchecked number is
  // cast to the enums. 0 and 0 mean left and baseline.
  int h = 0, v = 0;
  in.integer(72, h);
  in.integer(vAlignCode, v);
  // Whether the point was given is kept, because only the alignments decide below if it may be
  // left out.
  bool second = in.point(11, d.alignmentPoint);
  in.real(39, d.thickness);
  in.vector(210, d.normal);
  if (!in.ok()) return false;
  // Written as a negated comparison so that a NaN is refused too; height <= 0 would let it pass.
  if (!(d.height > 0)) return in.fail("group 40 (height) must be positive");
  if (!(d.widthFactor > 0)) return in.fail("group 41 (width factor) must be positive");
  if (h < 0 || h > 5) return in.fail("group 72 (horizontal alignment) must be 0 to 5");
  if (v < 0 || v > 3)
    return in.fail("group " + std::to_string(vAlignCode) + " (vertical alignment) must be 0 to 3");
  d.hAlign = static_cast<TextHAlign>(h);
  d.vAlign = static_cast<TextVAlign>(v);
  // Left and baseline is the one placement that the position alone settles. With 72 = 1 and no
  // group 11 the text is refused; with both alignments 0 the alignment point becomes a copy of the
  // position.
  bool leftBaseline = h == 0 && v == 0;
  if (!second) {
    if (!leftBaseline) return in.fail("group 11 (alignment point) is missing");
    d.alignmentPoint = d.position;
  }
  return true;
}

void write(const TextData &d, GroupList &out) { writeText(d, 73, out); }
bool read(GroupReader &in, TextData &d) { return readText(in, d, 73); }

void write(const AttributeDefinitionData &d, GroupList &out) {
  // The shared text groups come first with 74 as the vertical code, which leaves 73 free for the
  // field length added after them.
  writeText(d.text, 74, out);
  out.insert(out.end(), {{3, d.prompt}, {2, d.tag}, {70, d.flags}, {73, d.fieldLength}});
}

bool read(GroupReader &in, AttributeDefinitionData &d) {
  // A failure in the text part ends the read at once, so its reason is the one reported.
  if (!readText(in, d.text, 74)) return false;
  in.text(3, d.prompt);
  in.text(2, d.tag, true);
  in.integer(70, d.flags);
  in.integer(73, d.fieldLength);
  // The reader is asked again because the groups fetched since readText can fail on their own; the
  // tag is judged only if they did not.
  if (in.ok() && d.tag.empty()) return in.fail("group 2 (tag) must not be empty");
  return in.ok();
}

void write(const AttributeData &d, GroupList &out) {
  writeText(d.text, 74, out);
  out.insert(out.end(), {{2, d.tag}, {70, d.flags}, {73, d.fieldLength}});
}

bool read(GroupReader &in, AttributeData &d) {
  if (!readText(in, d.text, 74)) return false;
  in.text(2, d.tag, true);
  in.integer(70, d.flags);
  in.integer(73, d.fieldLength);
  // Same order as for definitions: first the reader's state, then the empty tag.
  if (in.ok() && d.tag.empty()) return in.fail("group 2 (tag) must not be empty");
  return in.ok();
}

// Long contents travel as 250-character pieces under group 3 and the rest
// under group 1, as the platform's lists split them.
static constexpr size_t kTextChunk = 250;

void write(const MTextData &d, GroupList &out) {
  out.insert(out.end(), {{10, d.location}, {40, d.height}, {41, d.width}, {71, d.attachment},
                         {72, d.drawingDirection}});
  size_t pos = 0;
  // The comparison is strict, so exactly 250 characters go out under group 1 alone. 600 characters
  // give two pieces under 3 and the last 100 under 1. As pos moves on only while more than 250
  // remain, the unsigned difference cannot wrap.
  for (; d.contents.size() - pos > kTextChunk; pos += kTextChunk)
    out.emplace_back(3, d.contents.substr(pos, kTextChunk));
  // Group 1 is written even for empty contents, because read asks for it.
  out.emplace_back(1, d.contents.substr(pos));
  out.insert(out.end(), {{7, d.style},
                         {210, asPoint(d.normal)},
                         {11, asPoint(d.direction)},
                         {73, d.lineSpacingStyle},
                         {44, d.lineSpacingFactor}});
}

bool read(GroupReader &in, MTextData &d) {
  in.point(10, d.location, true);
  in.real(40, d.height, true);
  in.real(41, d.width);
  in.integer(71, d.attachment);
  in.integer(72, d.drawingDirection);
  std::string last, piece, contents;
  in.text(1, last, true);
  // Pieces are joined in list order. The tail in group 1 is kept apart, so it may stand before or
  // after them in the list.
  for (const Group &g : in.list())
    if (g.code == 3 && in.textAt(g, piece)) contents += piece;
  in.text(7, d.style);
  in.vector(210, d.normal);
  // Group 50, an angle in radians, is a fallback tried only when no direction came from group 11.
  // An angle of 0 gives (1, 0, 0). With neither group d keeps the direction it came with.
  double angle = 0;
  if (!in.vector(11, d.direction) && in.real(50, angle))
    d.direction = {std::cos(angle), std::sin(angle), 0};
  in.integer(73, d.lineSpacingStyle);
  in.real(44, d.lineSpacingFactor);
  if (!in.ok()) return false;
  // The text is assigned only after the reader reports no failure, with the tail from group 1
  // behind the pieces from group 3.
  d.contents = contents + last;
  if (!(d.height > 0)) return in.fail("group 40 (height) must be positive");
  if (d.attachment < 1 || d.attachment > 9) return in.fail("group 71 (attachment) must be 1 to 9");
  // The direction is the text's baseline, so it needs a length; a NaN length fails this test as
  // well.
  if (!(d.direction.length() > 0)) return in.fail("group 11 (direction) must not be zero");
  return true;
}

void write(const ShapeData &d, GroupList &out) {
  // Rotation, width factor, oblique angle and thickness use the same codes as in text; here 40 is
  // the shape's size and 2 its name.
  out.insert(out.end(), {{10, d.position}, {40, d.size}, {2, d.name}, {50, d.rotation},
                         {41, d.widthFactor}, {51, d.oblique}, {39, d.thickness},
                         {210, asPoint(d.normal)}});
}

bool read(GroupReader &in, ShapeData &d) {
  in.point(10, d.position, true);
  in.real(40, d.size, true);
  in.text(2, d.name, true);
  in.real(50, d.rotation);
  in.real(41, d.widthFactor);
  in.real(51, d.oblique);
  in.real(39, d.thickness);
  in.vector(210, d.normal);
  return in.ok();
}

void write(const ToleranceData &d, GroupList &out) {
  out.insert(out.end(), {{3, d.dimStyle}, {10, d.position}, {1, d.text},
                         {210, asPoint(d.normal)}, {11, asPoint(d.direction)}});
}

bool read(GroupReader &in, ToleranceData &d) {
  in.text(3, d.dimStyle);
  in.point(10, d.position, true);
  in.text(1, d.text, true);
  in.vector(210, d.normal);
  in.vector(11, d.direction);
  // The length is tested only after a read without failure, so a reader error is returned as such
  // and not as a zero direction.
  if (in.ok() && !(d.direction.length() > 0))
    return in.fail("group 11 (direction) must not be zero");
  return in.ok();
}

} // namespace host::kindgroups
