// Escapes and the one single-byte code page.
#include "host/dxf/encoding.h"

#include <cstdint>

namespace host::dxf {

namespace {

// Windows-1252 0x80..0x9F; the rest of the high half is Latin-1.
constexpr uint16_t kCp1252High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// The lead byte holds the top bits and each later byte six more: 0x20AC becomes E2 82 AC.
void appendUtf8(std::string &out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// One UTF-8 sequence at s[i]; a malformed byte reads as U+FFFD.
uint32_t nextUtf8(std::string_view s, size_t &i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i++);
  if (c < 0x80) return c;
  // n is the number of continuation bytes to follow; a byte from 0x80 to 0xBF cannot start a
  // sequence and gives -1.
  int n = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  // Only the first byte has been used up here, so after a sequence cut off by the end the caller
  // goes on with the next byte.
  if (n < 0 || i + static_cast<size_t>(n) > s.size()) return 0xFFFD;
  // Masks off the length bits of the lead byte: for E2, n is 2, the mask is 0x0F and 2 is left.
  uint32_t v = c & (0x3F >> n);
  for (int k = 0; k < n; ++k) {
    // i stays on the offending byte, which is then read afresh as the start of the next character.
    if ((b(i) & 0xC0) != 0x80) return 0xFFFD;
    v = (v << 6) | (b(i++) & 0x3F);
  }
  return v;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// \U+XXXX at s[i]; -1 when there is none.
int32_t escapeAt(std::string_view s, size_t i) {
  // An escape is seven characters long. The length test comes first so that the indexing below
  // stays inside s, also when i is at the end.
  if (i + 7 > s.size() || s[i] != '\\' || (s[i + 1] != 'U' && s[i + 1] != 'u') || s[i + 2] != '+') return -1;
  int32_t v = 0;
  for (size_t k = i + 3; k < i + 7; ++k) {
    const int h = hexValue(s[k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

// Writes exactly four hex digits, highest first, so unit must fit in 16 bits; encodeText splits
// larger characters in two.
void appendEscape(std::string &out, uint32_t unit) {
  static const char digits[] = "0123456789ABCDEF";
  out += "\\U+";
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 0xF];
}

// The code page's byte for a character, or 0 when it has none.
unsigned char cp1252Byte(uint32_t c) {
  // These characters equal their byte. Zero can mean "none" because encodeText handles everything
  // below 0x80 before asking.
  if (c >= 0xA0 && c <= 0xFF) return static_cast<unsigned char>(c);
  for (int k = 0; k < 32; ++k)
    if (kCp1252High[k] == c) return static_cast<unsigned char>(0x80 + k);
  return 0;
}

} // namespace

std::string encodeText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t c = nextUtf8(utf8, i);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (const unsigned char b = cp1252Byte(c)) {
      out += static_cast<char>(b);
    } else if (c < 0x10000) {
      appendEscape(out, c);
    } else {
      // Characters above 0xFFFF go out as a surrogate pair: U+1F600 leaves 0xF600 after the
      // subtraction, which gives D83D and DE00.
      appendEscape(out, 0xD800 + ((c - 0x10000) >> 10));
      appendEscape(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string decodeText(std::string_view raw, bool bytesAreUtf8) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size();) {
    // Escapes are tried before the byte rules, whichever encoding the file has.
    const int32_t e = escapeAt(raw, i);
    if (e >= 0) {
      uint32_t c = static_cast<uint32_t>(e);
      i += 7;
      if (c >= 0xD800 && c < 0xDC00) {
        const int32_t low = escapeAt(raw, i);
        // i moves past the second escape only if it is a low surrogate. Otherwise the high one
        // becomes U+FFFD and the second escape is decoded on its own in the next round.
        if (low >= 0xDC00 && low < 0xE000) {
          // The reverse of encodeText: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
          c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00);
          i += 7;
        } else {
          c = 0xFFFD;
        }
      } else if (c >= 0xDC00 && c < 0xE000) {
        c = 0xFFFD;
      }
      appendUtf8(out, c);
      continue;
    }
    const unsigned char b = static_cast<unsigned char>(raw[i]);
    if (b < 0x80) {
      out += raw[i++];
    } else if (bytesAreUtf8) {
      appendUtf8(out, nextUtf8(raw, i));
    } else {
      appendUtf8(out, b < 0xA0 ? kCp1252High[b - 0x80] : b);
      ++i;
    }
  }
  return out;
}

} // namespace host::dxf
