// The catalogue file reader. A catalogue is read as a text-mode file of the
// system it was made on: a raw 0x1A ends it and a raw CR LF reads as LF.
// Every byte is stored complemented (255 - b), except that a stored 0xE5 is
// the plain 0xE5. Header lines start with '$'; then come records between '|'
// delimiters (at most 1024 bytes each; bytes between records are ignored).
// Under a multi-byte code page a lead byte takes the next byte with it, which
// then never ends the record.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <utility>

#include "plugin/shell/catalog.h"

inline constexpr int PromptRecordLimit = 1024;

struct CodePageInfo {
  int maxCharSize = 1;
  // Lead-byte ranges, lowest and highest byte of each; a pair of zeros ends
  // the list.
  std::array<std::pair<unsigned char, unsigned char>, 5> leadRanges{};
};

// The plug-in's code page: UTF-8, whose multi-byte characters start with
// 0xC2..0xF4.
const CodePageInfo &ModuleCodePage();
bool IsLeadByte(const CodePageInfo &codePage, unsigned char byte);

// Reads the catalogue from the file's current position; null when the file
// is empty, does not start with a '$' header or memory runs out. A file that
// ends inside its header gives a table of no texts.
std::unique_ptr<PromptTable> ParsePromptFile(std::FILE *file, const CodePageInfo &codePage);
