// Wildcard matching: each alternative is compiled into tokens and matched
// with the usual single-star backtracking, which is linear in the text for
// each star and never recursive.
#include "host/db/wildcard.h"

#include <cctype>
#include <string>
#include <vector>

namespace host {
namespace {

// Matches a whole text against a list of alternatives. wildcardMatch folds the text once, cuts the
// pattern at commas outside brackets, and passes each piece to compile and then to matchTokens.
// The result is true when one alternative fits, and a leading ~ inverts that for the whole list.
// Case is folded on both sides in the same way, so the token comparison itself is exact.
enum class Kind { Literal, Any, Digit, Letter, Other, Star, Set };

struct Token {
  Kind kind = Kind::Literal;
  char c = 0;
  std::string set; // pairs of (low, high) for Set
  bool negated = false;
};

char fold(char c, bool ignoreCase) {
  return ignoreCase ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c;
}

// Tokens of one alternative; false when malformed.
bool compile(std::string_view p, bool ignoreCase, std::vector<Token> &out) {
  for (size_t i = 0; i < p.size(); ++i) {
    Token t;
    switch (p[i]) {
    case '*': t.kind = Kind::Star; break;
    case '?': t.kind = Kind::Any; break;
    case '#': t.kind = Kind::Digit; break;
    case '@': t.kind = Kind::Letter; break;
    case '.': t.kind = Kind::Other; break;
    // The next character is taken literally; a backquote with nothing after it is malformed.
    case '`':
      if (++i == p.size()) return false;
      t.c = fold(p[i], ignoreCase);
      break;
    case '[': {
      t.kind = Kind::Set;
      size_t j = i + 1;
      if (j < p.size() && p[j] == '~') t.negated = true, ++j;
      bool closed = false;
      for (; j < p.size(); ++j) {
        char c = p[j];
        // A ] in first place is an ordinary member, so []a] matches ] or a.
        if (c == ']' && !t.set.empty()) {
          closed = true;
          break;
        }
        if (c == '`' && ++j == p.size()) return false;
        c = fold(p[j], ignoreCase);
        char hi = c;
        // A range needs an end other than ], so in [a-] both a and - are plain members.
        if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
          hi = fold(p[j + 2], ignoreCase);
          j += 2;
        }
        t.set += c;
        t.set += hi;
      }
      if (!closed) return false;
      i = j;
      break;
    }
    default: t.c = fold(p[i], ignoreCase);
    }
    out.push_back(t);
  }
  return true;
}

bool one(const Token &t, char c) {
  unsigned char u = static_cast<unsigned char>(c);
  switch (t.kind) {
  case Kind::Literal: return c == t.c;
  case Kind::Any: return true;
  case Kind::Digit: return std::isdigit(u);
  case Kind::Letter: return std::isalpha(u);
  case Kind::Other: return !std::isalnum(u);
  case Kind::Set: {
    bool in = false;
    // A single character is stored as a range with equal ends, so one test serves both.
    for (size_t k = 0; k + 1 < t.set.size(); k += 2) in |= c >= t.set[k] && c <= t.set[k + 1];
    return in != t.negated;
  }
  case Kind::Star: return false;
  }
  return false;
}

bool matchTokens(const std::string &text, const std::vector<Token> &tokens) {
  size_t ti = 0, pi = 0, starP = std::string::npos, starT = 0;
  while (ti < text.size()) {
    if (pi < tokens.size() && tokens[pi].kind == Kind::Star) {
      starP = pi++;
      starT = ti;
    } else if (pi < tokens.size() && one(tokens[pi], text[ti])) {
      ++pi;
      ++ti;
    } else if (starP != std::string::npos) {
      // Let the last star take one more character and try again from there. For *ab on aab, b
      // fails against the second a, so the star takes the first a and ab then fits.
      pi = starP + 1;
      ti = ++starT;
    } else {
      return false;
    }
  }
  while (pi < tokens.size() && tokens[pi].kind == Kind::Star) ++pi;
  return pi == tokens.size();
}

} // namespace

bool wildcardMatch(std::string_view text, std::string_view pattern, bool ignoreCase) {
  // Only the first character of the pattern is looked at, so ~A,B means neither A nor B.
  bool negate = !pattern.empty() && pattern[0] == '~';
  if (negate) pattern.remove_prefix(1);
  std::string folded;
  for (char c : text) folded += fold(c, ignoreCase);
  bool any = false;
  size_t start = 0;
  bool inSet = false;
  for (size_t i = 0; i <= pattern.size(); ++i) {
    if (i < pattern.size()) {
      char c = pattern[i];
      // Skips the quoted character, so a quoted comma does not split and a quoted bracket does not
      // open a set.
      if (c == '`') {
        ++i;
        continue;
      }
      if (c == '[') inSet = true;
      if (c == ']') inSet = false;
      if (c != ',' || inSet) continue;
    }
    std::vector<Token> tokens;
    // One malformed alternative makes the whole call false, even after an earlier match or under a
    // leading ~.
    if (!compile(pattern.substr(start, i - start), ignoreCase, tokens)) return false;
    any |= matchTokens(folded, tokens);
    start = i + 1;
  }
  return any != negate;
}

bool hasWildcards(std::string_view pattern) {
  // Includes the comma, the backquote and the dot, so a plain name with a dot in it, such as A.B,
  // also counts as a pattern.
  return pattern.find_first_of("*?#@.[~`,") != std::string_view::npos;
}

} // namespace host
