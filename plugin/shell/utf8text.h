// UTF-8 checks shared by the catalogue conversions, the formatter and the
// hand-off reader: the plug-in's texts are UTF-8 and outside texts are
// checked before they are used.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// True for well-formed UTF-8 (shortest forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view text);
// The text with every ill-formed sequence replaced by U+FFFD.
std::string RepairUtf8(std::string_view text);
// The longest prefix of text not longer than limit bytes that does not cut a
// character in two (text is assumed valid).
size_t Utf8PrefixLength(std::string_view text, size_t limit);
