// Reading the text files of the word and touching data line by line: a line
// is one line however long, of which only the first bytes that matter are
// kept, so that a long line is neither split into further lines nor held in
// memory whole. A NUL ends a line's text, as it ends a C string.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// The next line without its line end ("\n", or "\r\n"), at most keep bytes of
// it. False at the end of the file with nothing read. *longer (when given)
// tells whether bytes beyond keep were dropped. Throws std::bad_alloc.
bool readTextLine(FILE* file, std::string& line, size_t keep, bool* longer = nullptr);

// The next dictionary word: the first token of the next line that has one,
// after leading blanks and tabs, up to a blank, tab, carriage return or the
// line end; the rest of the line is skipped. At most keep bytes of the token
// are kept (*longer tells). False at the end of the file. Throws
// std::bad_alloc.
bool readDictionaryToken(FILE* file, std::string& token, size_t keep, bool* longer);
