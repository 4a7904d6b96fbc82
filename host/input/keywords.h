// Keyword lists of input requests, in the platform's syntax, and how a typed
// answer matches one.
//
// Syntax: keywords separated by spaces. A lone "_" separates the local
// keywords (typed by the user) from the global ones (what the program is
// handed), one global per local in the same order; without "_" each keyword
// is its own global. A keyword is either
//   - a word whose capital letters mark its abbreviation: "LType" (LT),
//     "eXit" (X); a word with no lower-case letter ("END") has none and must
//     be typed whole; or
//   - "WORD,ABBR": the abbreviation given after a comma ("LTYPE,LT").
// Matching (case-insensitive): the whole keyword; its abbreviation; and, when
// the abbreviation is the keyword's beginning, any longer beginning ("LTY").
// Whole words are tried before abbreviations, in list order. An answer that
// starts with "_" is matched against the global keywords instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct Keyword {
  std::string local;        // as written, abbreviation capitals kept
  std::string localAbbrev;  // upper case; empty: whole word only
  std::string global;       // what a match hands back
  std::string globalAbbrev;
};

class KeywordList {
public:
  KeywordList() = default;
  // nullopt for a list that cannot be read (a "_" with no globals or a
  // different number of them, an empty word before a comma).
  static std::optional<KeywordList> parse(std::string_view list);

  // Index of the keyword the answer names, or -1.
  int match(std::string_view typed) const;
  bool empty() const { return words_.empty(); }
  const std::vector<Keyword> &keywords() const { return words_; }

private:
  std::vector<Keyword> words_;
};

} // namespace host
