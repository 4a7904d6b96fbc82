// Reading keyword lists and matching typed answers against them.
#include "host/input/keywords.h"

#include <cctype>

namespace host {

namespace {

// Reads a keyword list into names with abbreviations and finds the entry that a typed answer
// stands for. parse cuts the list at blanks and lets readWord split each word; a lone "_"
// separates the local names from the global ones, paired by position. match compares upper-case
// copies, so case does not matter, and returns an index that is valid for both names.
std::string upper(std::string_view s) {
  std::string r(s);
  for (char &c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// The views point into list, so they must not outlive its text. Runs of blanks yield no empty
// words.
std::vector<std::string_view> words(std::string_view list) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && std::isspace(static_cast<unsigned char>(list[i]))) ++i;
    std::size_t j = i;
    while (j < list.size() && !std::isspace(static_cast<unsigned char>(list[j]))) ++j;
    if (j > i) out.push_back(list.substr(i, j - i));
    i = j;
  }
  return out;
}

// Splits "WORD,ABBR" or a capitalised word into its name and abbreviation.
bool readWord(std::string_view word, std::string *name, std::string *abbrev) {
  const std::size_t comma = word.find(',');
  if (comma != std::string_view::npos) {
    // A name is required before the comma. Nothing after it, as in "LINE,", leaves the
    // abbreviation empty, so only the whole name matches.
    if (comma == 0) return false;
    *name = std::string(word.substr(0, comma));
    *abbrev = upper(word.substr(comma + 1));
    return true;
  }
  *name = std::string(word);
  // Capitals mark the abbreviation only next to lower-case letters: "eXit" gives "X", while "ALL"
  // gives none and must be typed in full.
  bool lower = false;
  std::string caps;
  for (char c : word) {
    if (std::islower(static_cast<unsigned char>(c))) lower = true;
    if (std::isupper(static_cast<unsigned char>(c))) caps += c;
  }
  *abbrev = lower ? caps : std::string();
  return true;
}

bool matchesWhole(std::string_view typedUpper, const std::string &name) { return typedUpper == upper(name); }

bool matchesAbbrev(const std::string &typedUpper, const std::string &name, const std::string &abbrev) {
  // For "LAyer", "L" is too short, "LA" and "LAY" match and "LAX" does not. For "eXit" only "X"
  // works, since the word does not begin with it.
  if (abbrev.empty() || typedUpper.size() < abbrev.size()) return false;
  if (typedUpper == abbrev) return true;
  const std::string whole = upper(name);
  // A longer beginning counts only when the abbreviation is the word's start.
  return whole.starts_with(abbrev) && whole.starts_with(typedUpper);
}

} // namespace

std::optional<KeywordList> KeywordList::parse(std::string_view list) {
  const std::vector<std::string_view> all = words(list);
  std::size_t split = all.size();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == "_") {
      split = i;
      break;
    }
  KeywordList result;
  for (std::size_t i = 0; i < split; ++i) {
    Keyword k;
    if (!readWord(all[i], &k.local, &k.localAbbrev)) return std::nullopt;
    // Without a global half, the local name serves as both.
    k.global = k.local;
    k.globalAbbrev = k.localAbbrev;
    result.words_.push_back(std::move(k));
  }
  if (split < all.size()) {
    // Both halves must be equally long and not empty: "Yes No _ Oui Non" has 5 words with the
    // split at 2, and 5 - 2 - 1 = 2.
    if (all.size() - split - 1 != split || split == 0) return std::nullopt;
    for (std::size_t i = 0; i < split; ++i)
      if (!readWord(all[split + 1 + i], &result.words_[i].global, &result.words_[i].globalAbbrev))
        return std::nullopt;
  }
  return result;
}

int KeywordList::match(std::string_view typed) const {
  bool global = false;
  // A leading "_" selects the global names; a lone "_" is kept as typed.
  if (typed.size() > 1 && typed.front() == '_') {
    global = true;
    typed.remove_prefix(1);
  }
  const std::string t = upper(typed);
  if (t.empty()) return -1;
  // Whole names go first over the entire list: with "Line LI", typing "LI" picks the second entry,
  // although it also abbreviates the first.
  for (std::size_t i = 0; i < words_.size(); ++i)
    if (matchesWhole(t, global ? words_[i].global : words_[i].local)) return static_cast<int>(i);
  // When several abbreviations fit, the earliest entry wins.
  for (std::size_t i = 0; i < words_.size(); ++i) {
    const Keyword &k = words_[i];
    if (global ? matchesAbbrev(t, k.global, k.globalAbbrev) : matchesAbbrev(t, k.local, k.localAbbrev))
      return static_cast<int>(i);
  }
  return -1;
}

} // namespace host
