// The T.4/T.6 code tables, written out once as bit strings as the standards
// print them and turned into writing and lookup tables at compile time. The
// builders check that no two codes of a table collide, so a typing error in a
// bit string fails the build.
#include "korvane/rio/ccittcodes.h"

#include <array>

namespace {

// Shifts the string in from its first digit, so the value is right-aligned and leading zeros
// survive only in the length: "0111" gives bits 7, length 4. Anyone placing a code at the top of a
// wider field must therefore shift by the field width less the length, as the builders below do.
constexpr ccittCode code(const char* s) {
  ccittCode c{0, 0};
  for (; *s; ++s) {
    c.bits = uint16_t(c.bits << 1 | (*s == '1'));
    ++c.length;
  }
  return c;
}

// The position in the list is the run length itself, 0 to 63, so the order must not change;
// ccittPutRun picks an entry with run & 63.
constexpr const char* kWhiteTerminating[64] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",
    "1111",     "10011",    "10100",    "00111",    "01000",    "001000",   "000011",
    "110100",   "110101",   "101010",   "101011",   "0100111",  "0001100",  "0001000",
    "0010111",  "0000011",  "0000100",  "0101000",  "0101011",  "0010011",  "0100100",
    "0011000",  "00000010", "00000011", "00011010", "00011011", "00010010", "00010011",
    "00010100", "00010101", "00010110", "00010111", "00101000", "00101001", "00101010",
    "00101011", "00101100", "00101101", "00000100", "00000101", "00001010", "00001011",
    "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011",
    "00110100"};

// Entry k - 1 codes a run of 64 * k, from 64 up to 1728.
constexpr const char* kWhiteMakeUp[27] = {
    "11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",
    "01100100",  "01100101",  "01101000",  "01100111",  "011001100", "011001101",
    "011010010", "011010011", "011010100", "011010101", "011010110", "011010111",
    "011011000", "011011001", "011011010", "011011011", "010011000", "010011001",
    "010011010", "011000",    "010011011"};

constexpr const char* kBlackTerminating[64] = {
    "0000110111",   "010",          "11",           "10",           "011",
    "0011",         "0010",         "00011",        "000101",       "000100",
    "0000100",      "0000101",      "0000111",      "00000100",     "00000111",
    "000011000",    "0000010111",   "0000011000",   "0000001000",   "00001100111",
    "00001101000",  "00001101100",  "00000110111",  "00000101000",  "00000010111",
    "00000011000",  "000011001010", "000011001011", "000011001100", "000011001101",
    "000001101000", "000001101001", "000001101010", "000001101011", "000011010010",
    "000011010011", "000011010100", "000011010101", "000011010110", "000011010111",
    "000001101100", "000001101101", "000011011010", "000011011011", "000001010100",
    "000001010101", "000001010110", "000001010111", "000001100100", "000001100101",
    "000001010010", "000001010011", "000000100100", "000000110111", "000000111000",
    "000000100111", "000000101000", "000001011000", "000001011001", "000000101011",
    "000000101100", "000001011010", "000001100110", "000001100111"};

// Spaced like the white list. The 13-bit codes here are the longest of any run table, and
// ccittReadRun, which refills below 16 valid bits, has a whole one at hand for each lookup.
constexpr const char* kBlackMakeUp[27] = {
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",
    "000000110100",  "000000110101",  "0000001101100", "0000001101101", "0000001001010",
    "0000001001011", "0000001001100", "0000001001101", "0000001110010", "0000001110011",
    "0000001110100", "0000001110101", "0000001110110", "0000001110111", "0000001010010",
    "0000001010011", "0000001010100", "0000001010101", "0000001011010", "0000001011011",
    "0000001100100", "0000001100101"};

// 1792 to 2560, common to both colours.
constexpr const char* kExtendedMakeUp[13] = {
    "00000001000",  "00000001100",  "00000001101",  "000000010010", "000000010011",
    "000000010100", "000000010101", "000000010110", "000000010111", "000000011100",
    "000000011101", "000000011110", "000000011111"};

// Lays out one colour as ccittPutRun indexes it: terminating codes at 0 to 63, the make-up code
// for 64 * k at 64 + k. A run of 200 takes slot 64 + 3 (192) and then slot 8.
constexpr std::array<ccittCode, CCITT_RUN_CODES> writeTable(const char* const* term,
                                                            const char* const* makeUp) {
  std::array<ccittCode, CCITT_RUN_CODES> t{};
  for (int i = 0; i < 64; ++i) t[i] = code(term[i]);
  // No make-up code stands for 0, so this slot has length 0; readTable skips it, and ccittPutRun
  // reaches make-up slots only from 65 on.
  t[64] = ccittCode{0, 0};
  for (int k = 1; k <= 27; ++k) t[64 + k] = code(makeUp[k - 1]);
  for (int k = 28; k <= 40; ++k) t[64 + k] = code(kExtendedMakeUp[k - 28]);
  return t;
}

// Fills the lookup table of one colour from its writing table. Codes up to the
// root width fill every root entry they prefix; longer codes go to a sub-table
// per root prefix, sized for the longest code under that prefix.
constexpr ccittRunTable readTable(const std::array<ccittCode, CCITT_RUN_CODES>& codes) {
  constexpr int R = CCITT_RUN_ROOT_BITS;
  ccittRunTable t{};
  // Longest code under each root prefix.
  std::array<int, 1 << R> longest{};
  for (int i = 0; i < CCITT_RUN_CODES; ++i) {
    ccittCode c = codes[i];
    if (c.length > R) {
      // The top R bits of the code, its leading zeros included, which is what a reader sees first.
      int prefix = c.bits >> (c.length - R);
      if (c.length > longest[prefix]) longest[prefix] = c.length;
    }
  }
  // Sub-tables are packed one after another, each with 2^bits slots. All of them must be placed
  // before the second pass, which looks up where its long codes go.
  int nextSub = 0;
  for (int p = 0; p < (1 << R); ++p)
    if (longest[p]) {
      int bits = longest[p] - R;
      // A root entry with subBits set is a pointer, not a run: its run field holds the start of
      // the sub-table and its length stays 0. ccittReadRun therefore tests subBits before it looks
      // at the length.
      t.root[p] = ccittRunEntry{uint16_t(nextSub), 0, uint8_t(bits)};
      nextSub += 1 << bits;
    }
  // A throw reached during constant evaluation is not a constant expression, so the compiler
  // rejects the table.
  if (nextSub > 256) throw "sub-tables overflow";
  for (int i = 0; i < CCITT_RUN_CODES; ++i) {
    ccittCode c = codes[i];
    if (c.length == 0) continue;
    // Slot 67 gives (67 - 64) * 64 = 192. Values of 64 and more also tell ccittReadRun that
    // another code follows.
    uint16_t run = uint16_t(i < 64 ? i : (i - 64) * 64);
    ccittRunEntry e{run, c.length, 0};
    if (c.length <= R) {
      int first = c.bits << (R - c.length);
      // A code two bits short of the root width fills four neighbouring entries, one for each
      // value of the bits after it.
      for (int k = 0; k < (1 << (R - c.length)); ++k) {
        ccittRunEntry& slot = t.root[first + k];
        // Testing subBits too catches a short code that is the prefix of a longer one.
        if (slot.length || slot.subBits) throw "codes collide";
        slot = e;
      }
    } else {
      int prefix = c.bits >> (c.length - R);
      ccittRunEntry head = t.root[prefix];
      int rest = c.length - R;
      int tail = c.bits & ((1 << rest) - 1);
      // The tail is left-aligned in the sub-table's index: with 2 bits left over and subBits 4 it
      // moves up by 2 and fills four slots. Slots that no code reaches keep length 0, which
      // ccittReadRun answers with -1.
      int first = head.run + (tail << (head.subBits - rest));
      for (int k = 0; k < (1 << (head.subBits - rest)); ++k) {
        ccittRunEntry& slot = t.sub[first + k];
        if (slot.length) throw "codes collide";
        slot = e;
      }
    }
  }
  return t;
}

struct ModeCode {
  const char* bits;
  ccittMode mode;
};

// The codes are prefix-free and between them cover every 7-bit pattern; modeTable checks both.
constexpr ModeCode kModeCodes[] = {
    {"1", CCITT_MODE_V0},          {"011", CCITT_MODE_VR1},     {"000011", CCITT_MODE_VR2},
    {"0000011", CCITT_MODE_VR3},   {"010", CCITT_MODE_VL1},     {"000010", CCITT_MODE_VL2},
    {"0000010", CCITT_MODE_VL3},   {"0001", CCITT_MODE_PASS},   {"001", CCITT_MODE_HORIZONTAL},
    {"0000001", CCITT_MODE_EXTENSION}, {"0000000", CCITT_MODE_EOL}};

// Indexed by the next seven bits, the longest mode code. "0001" has value 1 and length 4, so it
// fills entries 8 to 15.
constexpr std::array<ccittModeEntry, 128> modeTable() {
  std::array<ccittModeEntry, 128> t{};
  std::array<bool, 128> set{};
  for (const ModeCode& m : kModeCodes) {
    ccittCode c = code(m.bits);
    int first = c.bits << (7 - c.length);
    for (int k = 0; k < (1 << (7 - c.length)); ++k) {
      if (set[first + k]) throw "mode codes collide";
      set[first + k] = true;
      t[first + k] = ccittModeEntry{uint8_t(m.mode), c.length};
    }
  }
  // With no gaps, the decoder's lookup needs no case for an unknown mode.
  for (bool s : set)
    if (!s) throw "mode table incomplete";
  return t;
}

// The vertical code that starts the low `bits` bits of v, as (offset, length);
// length 0 when they start none.
constexpr ccittVerticalPair firstVertical(uint32_t v, int bits) {
  // Indexed by the mode's value, so the vertical modes must be numbered 0 to 6 in this order: V0,
  // VR1 to VR3, VL1 to VL3.
  constexpr int8_t kDelta[7] = {0, 1, 2, 3, -1, -2, -3};
  for (const ModeCode& m : kModeCodes) {
    ccittCode c = code(m.bits);
    // A code cut off by the end of the index must not match; skipping it also keeps the shift
    // below from going negative.
    if (m.mode > CCITT_MODE_VL3 || c.length > bits) continue;
    if ((v >> (bits - c.length) & ((1u << c.length) - 1)) == c.bits)
      return ccittVerticalPair{kDelta[m.mode], c.length, 0, 0};
  }
  return ccittVerticalPair{0, 0, 0, 0};
}

constexpr std::array<ccittVerticalPair, 1 << CCITT_VERTICAL_PAIR_BITS> verticalPairTable() {
  constexpr int B = CCITT_VERTICAL_PAIR_BITS;
  std::array<ccittVerticalPair, 1 << B> t{};
  for (uint32_t v = 0; v < (1u << B); ++v) {
    ccittVerticalPair first = firstVertical(v, B);
    // The entry stays zero, and length1 of 0 sends ccittDecode2DRow to ccittModes instead.
    if (first.length1 == 0) continue;
    const int rest = B - first.length1;
    // Only the bits behind the first code are searched. The two lengths stay separate because the
    // first code may complete the row, and the second must then remain unread.
    ccittVerticalPair second = firstVertical(v & ((1u << rest) - 1), rest);
    t[v] = ccittVerticalPair{first.delta1, first.length1, second.delta1, second.length1};
  }
  return t;
}

}  // namespace

constexpr std::array<ccittCode, CCITT_RUN_CODES> ccittWhiteCodes =
    writeTable(kWhiteTerminating, kWhiteMakeUp);
constexpr std::array<ccittCode, CCITT_RUN_CODES> ccittBlackCodes =
    writeTable(kBlackTerminating, kBlackMakeUp);
// Derived from the writing table, so a changed code string reaches encoder and decoder together.
constexpr ccittRunTable ccittWhiteRuns = readTable(ccittWhiteCodes);
constexpr ccittRunTable ccittBlackRuns = readTable(ccittBlackCodes);
constexpr std::array<ccittModeEntry, 128> ccittModes = modeTable();
constexpr std::array<ccittVerticalPair, 1 << CCITT_VERTICAL_PAIR_BITS> ccittVerticalPairs =
    verticalPairTable();
// Indexed by b1 - a1 + 3, the opposite sign to the decoder's delta: b1 = 10 and a1 = 12 give index
// 1, "000011", which decodes as +2.
constexpr std::array<ccittCode, 7> ccittVerticalCodes = {
    code("0000011"), code("000011"), code("011"), code("1"),
    code("010"),     code("000010"), code("0000010")};
