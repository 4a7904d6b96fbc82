// A text's characters and its percent and backslash codes as the numbers
// the shape-font writers look up: %%d, %%p, %%c the degree, plus-minus and
// diameter signs, %%o and %%u the over- and underline switches, %%nnn a
// decimal number, \U+XXXX a hexadecimal one. Text is UTF-8: a character of
// several bytes gives its code point, and a backslash, which never occurs
// inside such a character, always starts a backslash code.
#include <cctype>

#include "plugin/rasterize/glyphs.h"

namespace {

// The character at text (its bytes into *size): a well-formed UTF-8
// sequence gives its code point, any other byte itself.
int characterAt(const unsigned char *text, int *size) {
  *size = 1;
  const unsigned char lead = text[0];
  int count = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
  if (lead >= 0xF5 || lead < 0xC2) count = 0;
  int value = count == 3 ? lead & 0x07 : count == 2 ? lead & 0x0F : lead & 0x1F;
  for (int i = 1; i <= count; ++i) {
    if ((text[i] & 0xC0) != 0x80) return lead;
    value = (value << 6) | (text[i] & 0x3F);
  }
  if (count == 0) return lead;
  if ((count == 2 && value < 0x800) || (count == 3 && (value < 0x10000 || value > 0x10FFFF)) ||
      (value >= 0xD800 && value <= 0xDFFF))
    return lead;
  *size = count + 1;
  return value;
}

int hexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

enum class State { Normal, Percent, TwoPercent, Decimal, Backslash, BackslashU, Hex };

} // namespace

int TextCharacterAt(const char *text, int *size) {
  return characterAt(reinterpret_cast<const unsigned char *>(text), size);
}

int HexDigitsValue(const int digits[4]) {
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    const int d = hexDigit(digits[i]);
    if (d < 0) return 0;
    value = value * 16 + d;
  }
  return value;
}

int DecodeTextCodes(int *codes, const char *text) {
  int n = 0;
  if (text == nullptr) return 0;
  const auto *at = reinterpret_cast<const unsigned char *>(text);
  State state = State::Normal;
  int number = 0, digits = 0, hex[4] = {};
  while (*at != 0) {
    int size = 1;
    const int c = characterAt(at, &size);
    at += size;
    switch (state) {
    case State::Normal:
      if (c == '%') state = State::Percent;
      else if (c == '\\') state = State::Backslash;
      else codes[n++] = c;
      break;
    case State::Percent:
      state = State::Normal;
      if (c == '%') {
        state = State::TwoPercent;
      } else if (c == '\\') {
        codes[n++] = '%';
        state = State::Backslash;
      } else {
        codes[n++] = '%';
        codes[n++] = c;
      }
      break;
    case State::TwoPercent:
      state = State::Normal;
      switch (c < 128 ? std::tolower(c) : 0) {
      case '%': codes[n++] = '%'; break;
      case 'c': codes[n++] = kGlyphDiameter; break;
      case 'd': codes[n++] = kGlyphDegree; break;
      case 'o': codes[n++] = kGlyphOverline; break;
      case 'p': codes[n++] = kGlyphPlusMinus; break;
      case 'u': codes[n++] = kGlyphUnderline; break;
      case '\\': state = State::Backslash; break;
      default:
        if (c >= '0' && c <= '9') {
          number = c - '0';
          digits = 1;
          state = State::Decimal;
        }
      }
      break;
    case State::Decimal:
      if (c >= '0' && c <= '9') {
        number = number * 10 + (c - '0');
        if (++digits == 3) {
          codes[n++] = number;
          state = State::Normal;
        }
      } else {
        codes[n++] = number;
        codes[n++] = c;
        state = State::Normal;
      }
      break;
    case State::Backslash:
      if (c == 'U') {
        state = State::BackslashU;
      } else {
        codes[n++] = '\\';
        codes[n++] = c;
        state = State::Normal;
      }
      break;
    case State::BackslashU:
      if (c == '+') {
        digits = 0;
        state = State::Hex;
      } else {
        codes[n++] = '\\';
        codes[n++] = 'U';
        codes[n++] = c;
        state = State::Normal;
      }
      break;
    case State::Hex:
      hex[digits++] = c;
      if (digits == 4) {
        // Characters that are not hexadecimal stay text.
        if (const int value = HexDigitsValue(hex); value != 0) {
          codes[n++] = value;
        } else {
          codes[n++] = '\\', codes[n++] = 'U', codes[n++] = '+';
          for (int d : hex) codes[n++] = d;
        }
        state = State::Normal;
      }
      break;
    }
  }
  return n;
}
