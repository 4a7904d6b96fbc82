// The code tables of the CCITT fax codings: the one-dimensional run codes of
// T.4 (terminating, make-up and extended make-up codes) for writing and for
// table-driven reading, and the two-dimensional mode codes of T.4/T.6. Shared
// by the G3 and G4 codecs; every table is built at compile time.
#pragma once

#include <array>
#include <cstdint>

struct ccittCode {
  uint16_t bits;  // the code, right-aligned
  uint8_t length;
};

// Writing runs. Index 0-63: terminating code of that length; index 64 + k
// (k = 1 to 40): make-up code for k x 64, the extended ones (1792 to 2560,
// k = 28 to 40) shared by both colours.
constexpr int CCITT_RUN_CODES = 64 + 41;
extern const std::array<ccittCode, CCITT_RUN_CODES> ccittWhiteCodes;
extern const std::array<ccittCode, CCITT_RUN_CODES> ccittBlackCodes;

// Reading runs: a root table indexed by the next CCITT_RUN_ROOT_BITS bits and
// small sub-tables for the longer codes. An entry gives the run length (a
// make-up code has a length of 64 or more, a terminating one below 64) and the
// whole code's length in bits; length 0 means no code starts with those bits.
// A root entry with subBits > 0 stands for the longer codes sharing its bits:
// look up entry `run` + (the subBits bits after the root bits) in the
// colour's sub-table block.
constexpr int CCITT_RUN_ROOT_BITS = 9;

struct ccittRunEntry {
  uint16_t run;
  uint8_t length;
  uint8_t subBits;
};

struct ccittRunTable {
  ccittRunEntry root[1 << CCITT_RUN_ROOT_BITS];
  ccittRunEntry sub[256];
};

extern const ccittRunTable ccittWhiteRuns;
extern const ccittRunTable ccittBlackRuns;

// Two-dimensional mode codes, found from the next 7 bits.
enum ccittMode : uint8_t {
  CCITT_MODE_V0,
  CCITT_MODE_VR1,
  CCITT_MODE_VR2,
  CCITT_MODE_VR3,
  CCITT_MODE_VL1,
  CCITT_MODE_VL2,
  CCITT_MODE_VL3,
  CCITT_MODE_PASS,
  CCITT_MODE_HORIZONTAL,
  CCITT_MODE_EXTENSION,  // 0000001, followed by 3 bits naming the extension
  CCITT_MODE_EOL,        // 0000000: the start of EOL, and so of EOFB
};

struct ccittModeEntry {
  uint8_t mode;
  uint8_t length;
};

extern const std::array<ccittModeEntry, 128> ccittModes;

// Reading vertical codes two at a time: the entry for the next
// CCITT_VERTICAL_PAIR_BITS bits gives the first code's offset a1 - b1 and
// length (0 when those bits do not start with a vertical code), and the same
// for a second vertical code that follows it wholly within those bits
// (length 0 when none does).
constexpr int CCITT_VERTICAL_PAIR_BITS = 9;

struct ccittVerticalPair {
  int8_t delta1;
  uint8_t length1;
  int8_t delta2;
  uint8_t length2;
};

extern const std::array<ccittVerticalPair, 1 << CCITT_VERTICAL_PAIR_BITS> ccittVerticalPairs;

// Writing modes: vertical codes indexed by b1 - a1 + 3 (VR3 ... V0 ... VL3).
extern const std::array<ccittCode, 7> ccittVerticalCodes;
constexpr ccittCode CCITT_PASS_CODE{0x1, 4};
constexpr ccittCode CCITT_HORIZONTAL_CODE{0x1, 3};
constexpr ccittCode CCITT_EOL_CODE{0x1, 12};
