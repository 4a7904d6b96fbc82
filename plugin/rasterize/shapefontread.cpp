// Reading the three kinds of compiled shape font from a stream, and one
// glyph's definition by number. Nothing read from the file is trusted: the
// counts are held against the bytes the file has, lengths must be positive
// and lie inside the file, and a glyph's name ends inside its definition.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "plugin/rasterize/shapefont.h"

namespace {

// These values leave this unit: LoadFontFile and FindGlyph pass them on as catalogue message
// numbers, and FindGlyph compares against its own copy of 455 to choose a fallback, so a number
// changed here must change there too.
constexpr int kShort = 451, kNotFont = 452, kNoMemory = 454, kNoGlyph = 455, kSeek = 456, kRead = 457;

const char kShapesSignature[] = "AutoCAD-86 shapes";
const char kUnicodeSignature[] = "AutoCAD-86 unifont";
const char kBigSignature[] = "AutoCAD-86 bigfont";

// Free read buffers of every big font.
GlyphBuffer *FreeGlyphBuffers = nullptr;

// Signed on purpose for lengths and counts: bytes FF FF give -1, which the checks for negative
// counts and non-positive lengths then refuse. Glyph numbers go through le16u instead, where the
// same bytes give 65535.
int16_t le16(const unsigned char *p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
uint16_t le16u(const unsigned char *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int32_t le32(const unsigned char *p) {
  // Each byte is widened to unsigned before its shift, because shifting a top byte of 128 or more
  // as a signed int would overflow.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

bool startsWith(const unsigned char *head, const char *signature) {
  // Compares without needing a terminator in head; the longest signature has 18 characters, within
  // the 24 bytes already read.
  return std::memcmp(head, signature, std::strlen(signature)) == 0;
}

int16_t versionOf(const unsigned char *text) {
  if (std::memcmp(text, "1.0", 3) == 0) return 10;
  if (std::memcmp(text, "1.1", 3) == 0) return 11;
  return 0;
}

// Bytes from the stream's position to its end; -1 when it cannot be told.
int64_t bytesLeft(std::FILE *file) {
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(file);
  // The stream goes back to where it was, since the readers carry on from there.
  if (end < 0 || std::fseek(file, here, SEEK_SET) != 0) return -1;
  return end - here;
}

// The zero case matters for fonts with no entries, where an empty vector may hand over a null
// pointer.
bool readAll(std::FILE *file, unsigned char *to, size_t n) { return n == 0 || std::fread(to, 1, n, file) == n; }

// Definitions one after another, each in index order.
int readShapes(std::FILE *file, ShapeFont *font, int32_t count, int64_t left) {
  if (count < 0) return kNotFont;
  // The count is held against the remaining bytes before anything is allocated from it; each head
  // takes 4 bytes, a number and a length.
  if (static_cast<int64_t>(count) * 4 > left) return kRead;
  std::vector<unsigned char> head(static_cast<size_t>(count) * 4);
  if (!readAll(file, head.data(), head.size())) return kRead;
  left -= static_cast<int64_t>(head.size());
  int64_t total = 0;
  font->index.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const int32_t length = le16(&head[static_cast<size_t>(i) * 4 + 2]);
    if (length <= 0) return kNotFont;
    // The offset is the running sum of the lengths before it: lengths 10, 7 and 5 give offsets 0,
    // 10 and 17 into data.
    font->index.push_back({le16u(&head[static_cast<size_t>(i) * 4]), length, total});
    total += length;
  }
  // Checked before the resize, so lengths that add up to more than the file holds never size the
  // buffer.
  if (total > left) return kRead;
  font->data.resize(static_cast<size_t>(total));
  if (!readAll(file, font->data.data(), font->data.size())) return kRead;
  font->count = count;
  return 0;
}

// The font information as glyph 0, then character records up to the count
// promised or the end of the file, heads dropped.
int readUnicode(std::FILE *file, ShapeFont *font, int32_t promised, int32_t infoLength, int64_t left) {
  if (infoLength <= 0) return kNotFont;
  if (infoLength > left) return kRead;
  std::vector<unsigned char> rest(static_cast<size_t>(left));
  if (!readAll(file, rest.data(), rest.size())) return kRead;
  font->data.assign(rest.begin(), rest.begin() + infoLength);
  font->index.push_back({0, infoLength, 0});
  size_t at = static_cast<size_t>(infoLength);
  // The unsigned subtraction cannot wrap: infoLength is at most the size of rest, and each record
  // is checked to fit before at moves past it.
  for (int32_t i = 0; i < promised && rest.size() - at >= 4; ++i) {
    const uint16_t number = le16u(&rest[at]);
    const int32_t length = le16(&rest[at + 2]);
    // A record that does not fit ends the list but keeps the glyphs before it, so the font still
    // loads with fewer characters than promised.
    if (length <= 0 || static_cast<size_t>(length) > rest.size() - at - 4) break;
    font->index.push_back({number, length, static_cast<int64_t>(font->data.size())});
    // Only the definition is copied, so offsets count within data, not within the file. With an
    // information block of 6 bytes and a first record of length 9, the entry gets offset 6 and at
    // moves from 6 to 19.
    font->data.insert(font->data.end(), rest.begin() + static_cast<ptrdiff_t>(at + 4),
                      rest.begin() + static_cast<ptrdiff_t>(at + 4 + static_cast<size_t>(length)));
    at += 4 + static_cast<size_t>(length);
  }
  font->count = static_cast<int32_t>(font->index.size());
  return 0;
}

// Escape ranges, then index entries of 8 bytes up to the first definition;
// definitions stay in the file.
int readBig(std::FILE *file, ShapeFont *font, int32_t rangeCount, int64_t left) {
  if (rangeCount < 0) return kNotFont;
  if (static_cast<int64_t>(rangeCount) * 4 > left) return kRead;
  const long start = std::ftell(file);
  if (start < 0) return kSeek;
  std::vector<unsigned char> head(static_cast<size_t>(rangeCount) * 4);
  if (!readAll(file, head.data(), head.size())) return kRead;
  for (int32_t i = 0; i < rangeCount; ++i)
    font->ranges.emplace_back(head[static_cast<size_t>(i) * 4], head[static_cast<size_t>(i) * 4 + 2]);
  // The stream still stands just past the header, where left was measured, so the sum is the size
  // of the whole file.
  font->fileSize = start + left;
  int64_t position = start + static_cast<int64_t>(head.size());
  // Starts at the file's end and drops to the lowest offset seen, which is how the end of the
  // index is found without an entry count. An index starting at byte 50 whose lowest offset is 450
  // has room for 50 entries.
  int64_t firstDefinition = font->fileSize;
  int32_t longest = 0;
  unsigned char block[256 * 8];
  while (position < firstDefinition) {
    const size_t got = std::fread(block, 1, sizeof block, file);
    if (got < 8) break;
    for (size_t at = 0; at + 8 <= got && position < firstDefinition; at += 8, position += 8) {
      const int32_t length = le16(&block[at + 2]);
      const int64_t offset = static_cast<uint32_t>(le32(&block[at + 4]));
      // Skipped before its offset is looked at, so an empty entry cannot shorten the index.
      if (length <= 0) continue;
      if (offset < firstDefinition) firstDefinition = offset;
      // Definitions running past the end of the file are left out, so a later LocateGlyph reports
      // them as missing instead of reading short.
      if (offset + length > font->fileSize) continue;
      font->index.push_back({le16u(&block[at]), length, offset});
      longest = std::max(longest, length);
    }
    if (got < sizeof block) break;
  }
  font->count = static_cast<int32_t>(font->index.size());
  // No indexed definition is longer than longest, so a buffer of this size takes any glyph of the
  // font.
  font->bufferSize = longest + 15;
  return 0;
}

// First fit from the shared free list, else a new block. Walking by the address of the link lets
// the head and later buffers be unlinked the same way.
GlyphBuffer *takeBuffer(int32_t size) {
  for (GlyphBuffer **at = &FreeGlyphBuffers; *at != nullptr; at = &(*at)->next)
    if ((*at)->size >= size) {
      GlyphBuffer *found = *at;
      *at = found->next;
      return found;
    }
  // The block must come from malloc because DestroyShapeFont gives it back with free. The link and
  // bytesLeft stay unset until LocateGlyph fills them.
  auto *made = static_cast<GlyphBuffer *>(std::malloc(sizeof(GlyphBuffer) + static_cast<size_t>(size)));
  if (made != nullptr) made->size = size;
  return made;
}

} // namespace

// Identifies the kind by signature, then lets the matching reader fill a new record. On failure
// the stream still belongs to the caller, which must close it.
int ReadShapeFont(std::FILE *file, ShapeFont **out, int *versionUnknown) {
  *out = nullptr;
  *versionUnknown = 0;
  unsigned char head[31];
  if (!readAll(file, head, 24)) return kShort;
  size_t headLength = 24;
  // A newline as the 24th byte means the header text is one byte longer; the 6 value bytes follow
  // it either way, so 31 bytes are enough for head.
  if (head[23] == '\n') {
    if (!readAll(file, head + 24, 1)) return kShort;
    headLength = 25;
  }
  if (!readAll(file, head + headLength, 6)) return kShort;
  const unsigned char *values = head + headLength;
  int16_t kind;
  if (startsWith(head, kShapesSignature)) kind = kShapeFontShapes;
  else if (startsWith(head, kUnicodeSignature)) kind = kShapeFontUnicode;
  else if (startsWith(head, kBigSignature)) kind = kShapeFontBig;
  else return kNotFont;
  const int64_t left = bytesLeft(file);
  if (left < 0) return kSeek;

  ShapeFont *font = new (std::nothrow) ShapeFont;
  if (font == nullptr) return kNoMemory;
  font->kind = kind;
  int status;
  try {
    if (kind == kShapeFontShapes) {
      // The version text is taken one character past the signature: 17 + 1 for shape fonts, 18 + 1
      // for big fonts.
      font->version = versionOf(head + 18);
      status = readShapes(file, font, le16(values + 4), left);
    } else if (kind == kShapeFontBig) {
      font->version = versionOf(head + 19);
      status = readBig(file, font, le16(values + 4), left);
    } else {
      status = readUnicode(file, font, static_cast<int16_t>(le32(values) & 0xFFFF), le16(values + 4), left);
    }
  } catch (const std::bad_alloc &) {
    status = kNoMemory;
  }
  if (status != 0) {
    // The record has no stream yet at this point, so destroying it does not close the file under
    // the caller.
    DestroyShapeFont(font);
    return status;
  }
  *versionUnknown = kind != kShapeFontUnicode && font->version == 0;
  if (kind == kShapeFontBig) font->file = file;
  *out = font;
  return 0;
}

int LocateGlyph(ShapeFont *font, int number, const unsigned char **definition, int *length) {
  const ShapeFontEntry *entry = nullptr;
  // A linear search in file order; when a number occurs twice the first entry wins.
  for (const ShapeFontEntry &e : font->index)
    if (e.number == number) {
      entry = &e;
      break;
    }
  if (font->kind != kShapeFontBig) {
    if (entry == nullptr) return kNoGlyph;
    *definition = font->data.data() + entry->offset;
    *length = entry->length;
    return 0;
  }
  if (entry == nullptr) return kNoGlyph;
  GlyphBuffer *buffer = takeBuffer(font->bufferSize);
  if (buffer == nullptr) return kNoMemory;
  int status = 0;
  // A big font whose stream was closed by CloseFontFile ends here as a seek failure until
  // OpenShapeFont reopens it.
  if (font->file == nullptr || std::fseek(font->file, static_cast<long>(entry->offset), SEEK_SET) != 0)
    status = kSeek;
  else if (!readAll(font->file, buffer->data, static_cast<size_t>(entry->length)))
    status = kRead;
  if (status != 0) {
    // Nothing was lent, so the buffer returns to the free list and the caller has nothing to
    // release.
    buffer->next = FreeGlyphBuffers;
    FreeGlyphBuffers = buffer;
    return status;
  }
  buffer->bytesLeft = entry->length;
  // Pushed on the front of the font's list, which is why ReleaseGlyphBuffer gives back the latest
  // one first.
  buffer->next = font->inUse;
  font->inUse = buffer;
  *definition = buffer->data;
  *length = entry->length;
  return 0;
}

const unsigned char *SkipGlyphName(const unsigned char *definition, int *length) {
  // For a 6-byte definition of "A", a zero and four codes, the result points 2 bytes in and the
  // length becomes 4. Without a zero the length is 0 and the returned pointer must not be read.
  const void *end = std::memchr(definition, 0, static_cast<size_t>(*length));
  if (end == nullptr) {
    const unsigned char *past = definition + *length;
    *length = 0;
    return past;
  }
  const auto *codes = static_cast<const unsigned char *>(end) + 1;
  *length -= static_cast<int>(codes - definition);
  return codes;
}

void ReleaseGlyphBuffer(ShapeFont *font) {
  // Fonts held in memory never lend buffers, so callers may call this after any glyph without
  // asking for the kind.
  if (font == nullptr || font->inUse == nullptr) return;
  GlyphBuffer *buffer = font->inUse;
  font->inUse = buffer->next;
  // The memory is kept for reuse by any big font, so glyph codes from this buffer must not be used
  // after the call.
  buffer->next = FreeGlyphBuffers;
  FreeGlyphBuffers = buffer;
}

int IsBigFontLeadByte(const ShapeFont *font, int byte) {
  // A null font answers 0, which lets text without a big font use the same test.
  if (font == nullptr) return 0;
  for (const auto &[first, last] : font->ranges)
    if (byte >= first && byte <= last) return 1;
  return 0;
}

void CloseFontFile(ShapeFont *font) {
  // The record, its index and its path stay usable, so a cached big font can be reopened without
  // reading its index again.
  if (font != nullptr && font->file != nullptr) {
    std::fclose(font->file);
    font->file = nullptr;
  }
}

void DestroyShapeFont(ShapeFont *font) {
  if (font == nullptr) return;
  // Buffers still lent are freed outright, not returned to the shared list, so glyph pointers
  // obtained from this font end with it.
  while (font->inUse != nullptr) {
    GlyphBuffer *next = font->inUse->next;
    std::free(font->inUse);
    font->inUse = next;
  }
  CloseFontFile(font);
  delete font;
}
