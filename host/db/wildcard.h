// The platform's wildcard patterns, used by selection filters and name
// matching:
//   *  any run of characters (also none)     ?  any one character
//   #  one digit                             @  one letter
//   .  one character that is neither letter nor digit
//   [abc] [a-z]  one of the characters       [~abc]  one character not among them
//   `x  the character x itself (escapes any of these, and the comma)
//   ,  separates alternatives: the text matches when one alternative does
//   ~  as the FIRST character: the text matches when the rest does not
// A malformed pattern (an unclosed [, a trailing `) matches nothing.
#pragma once

#include <string_view>

namespace host {

// ignoreCase compares ASCII letters without case (table names, type names).
bool wildcardMatch(std::string_view text, std::string_view pattern, bool ignoreCase = false);

// Whether the pattern uses any of the special characters above.
bool hasWildcards(std::string_view pattern);

} // namespace host
