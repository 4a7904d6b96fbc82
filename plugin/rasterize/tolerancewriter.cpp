// Tolerance frames: the entity's text split into rows with the gap and text
// height of its dimension style, and one row's text laid out cell by cell:
// symbols after their mark, characters (a text code such as %%c counts as
// one) in the style's fonts, and separator lines between cells.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "host/app/facade.h"
#include "plugin/commands/entitylists.h"
#include "plugin/rasterize/dashes.h"
#include "plugin/rasterize/glyphs.h"
#include "plugin/rasterize/tolerancewriter.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"

namespace {

constexpr int kDimStyleTable = 760, kSymbolMark = 769, kSeparator = 770, kNoMemory = 454;
constexpr double kDefaultGap = 0.09, kDefaultHeight = 0.18;

// The row marks of the catalogue; empty when one is missing.
struct RowMarks {
  std::string_view symbol = PromptText(kSymbolMark), separator = PromptText(kSeparator);
  bool present() const { return !symbol.empty() && !separator.empty(); }
};

// Row texts are views of NUL-terminated strings, so a character can be
// read at any position before their end.
bool startsWith(std::string_view text, size_t at, std::string_view mark) {
  return text.substr(at).starts_with(mark);
}

size_t characterSize(std::string_view text, size_t at) {
  int size = 1;
  TextCharacterAt(text.data() + at, &size);
  return static_cast<size_t>(size);
}

// Bytes of the character at text[at], or of the whole text code starting
// there (%%x, %%nnn, \U+XXXX, \M+NXXXX), so that a code is drawn as the
// sign it names rather than as its letters.
size_t unitSize(std::string_view text, size_t at) {
  const size_t left = text.size() - at;
  if (left > 2 && startsWith(text, at, "%%")) {
    if (std::isdigit(static_cast<unsigned char>(text[at + 2])) == 0) return 2 + characterSize(text, at + 2);
    size_t n = 3;
    while (n < 5 && n < left && std::isdigit(static_cast<unsigned char>(text[at + n])) != 0) ++n;
    return n;
  }
  if (left >= 7 && startsWith(text, at, "\\U+")) return 7;
  if (left >= 8 && startsWith(text, at, "\\M+")) return 8;
  return characterSize(text, at);
}

// The symbol character after a mark at *at (moved past the mark, the
// character and its closing mark); 0 when the row ends first.
int symbolAfterMark(std::string_view text, size_t *at, size_t markSize) {
  *at += markSize;
  if (*at >= text.size()) return 0;
  int size = 1;
  const int symbol = TextCharacterAt(text.data() + *at, &size);
  *at += static_cast<size_t>(size);
  if (*at < text.size()) *at += characterSize(text, *at);
  return symbol;
}

bool usable(double value, bool zeroAllowed) { return std::isfinite(value) && (value > 0 || (zeroAllowed && value == 0)); }

} // namespace

int TableRecordValue(const char *table, const char *record, int code, int kind, double *real, char *text,
                     int length) {
  if (table == nullptr || *table == '\0' || record == nullptr || *record == '\0') return 0;
  RbList list(acdbTblSearch(table, record, 0));
  for (const resbuf *rb = list.get(); rb != nullptr; rb = rb->rbnext) {
    if (rb->restype != code) continue;
    const host::RbKind value = host::rbKind(code);
    if (kind == 1040 && value == host::RbKind::Real) {
      *real = rb->resval.rreal;
      return 1;
    }
    if (kind == 1000 && value == host::RbKind::String && rb->resval.rstring != nullptr && length > 0) {
      std::strncpy(text, rb->resval.rstring, static_cast<size_t>(length) - 1);
      text[length - 1] = '\0';
      return 1;
    }
    return 0;
  }
  return 0;
}

int TallestToleranceSymbol(const char *rowText, double *factor) {
  const RowMarks marks;
  if (!marks.present()) return 0;
  const std::string_view text = rowText ? rowText : "";
  double tallest = 0;
  for (size_t at = 0; at < text.size();) {
    if (startsWith(text, at, marks.separator)) {
      at += marks.separator.size();
    } else if (startsWith(text, at, marks.symbol)) {
      double height = 0;
      if (SymbolHeightFactor(symbolAfterMark(text, &at, marks.symbol.size()), &height) == 0) return 0;
      tallest = std::fmax(tallest, height);
    } else {
      at += unitSize(text, at);
    }
  }
  *factor = tallest;
  return 1;
}

int WriteToleranceText(int, const char *rowText, double sizeScale, double gap, double textHeight,
                       const double origin[2], double end[2], double rowHeight, long textStyle[2],
                       const char *dimensionStyle, const DashPattern *symbolPattern, int width,
                       const TransformLink *link) {
  const RowMarks marks;
  if (!marks.present()) return 0;
  const std::string_view text = rowText ? rowText : "";
  const double t = textHeight, g = gap;
  double p[2] = {origin[0] + g, origin[1]};
  bool open = false, lastText = false, lastSymbol = false;
  for (size_t at = 0; at < text.size();) {
    if (startsWith(text, at, marks.separator)) {
      at += marks.separator.size();
      if (!open) continue;
      p[0] += g - (lastText ? 0.3 * t : 0);
      const double top[2] = {p[0], p[1] + rowHeight};
      if (DashLinePoints(symbolPattern, p, top, width, link) == 2) return 0;
      p[0] += g;
      open = lastText = lastSymbol = false;
    } else if (startsWith(text, at, marks.symbol)) {
      const int symbol = symbolAfterMark(text, &at, marks.symbol.size());
      double advance = 0;
      if (DrawToleranceSymbol(symbol, p, rowHeight, &advance, sizeScale, symbolPattern, width, link) == 0) return 0;
      p[0] += advance;
      open = lastSymbol = true;
      lastText = false;
    } else {
      // A character or text code: at most 8 bytes.
      char unit[9] = {};
      const size_t size = unitSize(text, at);
      text.substr(at, std::min<size_t>(size, 8)).copy(unit, 8);
      at += size;
      if (lastSymbol) p[0] += 0.135 * t;
      const double position[2] = {p[0], p[1] + rowHeight / 2 - t / 2};
      double advance = 0;
      if (RasterizeToleranceChars(unit, textStyle, dimensionStyle, t, position, &advance, link, width) == 2)
        return 0;
      p[0] += advance;
      open = lastText = true;
      lastSymbol = false;
    }
  }
  if (open) p[0] += g - (lastText ? 0.3 * t : 0);
  else p[0] -= g;
  end[0] = p[0], end[1] = p[1];
  return 1;
}

int RasterizeTolerance(const long *entity, const char *dimensionStyle, const char *text,
                       const DashPattern *framePattern, const DashPattern *symbolPattern, double origin[2],
                       int width, const TransformLink *link) try {
  // A style value that is no length (a height of 0 would divide the
  // symbols' scale by zero) leaves the default.
  double gap = UnitFactor(kDefaultGap), styleHeight = UnitFactor(kDefaultHeight), value = 0;
  const char *table = PromptText(kDimStyleTable);
  if (TableRecordValue(table, dimensionStyle, 147, 1040, &value, nullptr, 0) == 1 && usable(value, true)) gap = value;
  if (TableRecordValue(table, dimensionStyle, 140, 1040, &value, nullptr, 0) == 1 && usable(value, false))
    styleHeight = value;
  double textHeight = styleHeight, overrideHeight = styleHeight, overrideGap = gap;
  long textStyle[2] = {0, 0};
  ReadDimStyleOverrides(entity, &overrideHeight, &overrideGap, textStyle);
  if (usable(overrideHeight, false)) textHeight = overrideHeight;
  if (usable(overrideGap, true)) gap = overrideGap;
  // Every carriage return or line feed ends a row.
  const std::string all = text ? text : "";
  int row = 1;
  for (size_t start = 0;; ++row) {
    const size_t stop = all.find_first_of("\r\n", start);
    const std::string rowText = all.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
    if (WriteToleranceRow(row, rowText.c_str(), gap, textHeight, styleHeight, textStyle, dimensionStyle,
                          framePattern, symbolPattern, origin, width, link) == 2)
      return 2;
    if (stop == std::string::npos) break;
    start = stop + 1;
  }
  return 0;
} catch (const std::bad_alloc &) {
  PrintText("\n");
  PrintText(PromptText(kNoMemory), text ? text : "");
  return 2;
}
