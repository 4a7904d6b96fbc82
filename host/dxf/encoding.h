// Text of the file and text of the database. The database holds UTF-8. A
// 2000-format file holds single-byte text of its code page with other
// characters as \U+XXXX escapes; files of 2007 and later hold UTF-8 and may
// still carry escapes. Only the Windows Western code page is decoded: it is
// what the format's writers use by default.
#pragma once

#include <string>
#include <string_view>

namespace host::dxf {

// For a 2000-format file: the code page's bytes, everything else escaped.
std::string encodeText(std::string_view utf8);
// bytesAreUtf8: the file is of 2007 or later.
std::string decodeText(std::string_view raw, bool bytesAreUtf8);

} // namespace host::dxf
