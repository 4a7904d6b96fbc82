// What the single-page programs (imgvector, imgclean) share around their
// files: reading the one page they work on with a message that names the
// file and the reason, and refusing an output that is the input itself.
#pragma once

#include "korvane/rio/tileio.h"

// The whole page of the file at path; null after a message on standard error
// "program: path: ..." for a missing file, a folder, a file the file layer
// does not read (with the reader's reason) or a page that stops part way.
// dpi > 0 stands in for a resolution the file does not give. On failure
// rastLastError is left as the reader set it, so RAST_ERR_NOMEM tells a lack
// of memory from a bad file.
TPicture* ReadProgramPage(const char* program, const char* path, double dpi,
                          rastProgressFunc progress);
// True after a message when output names the same file as input (by identity:
// links and other spellings of one file included).
bool RefuseInputAsOutput(const char* program, const char* input, const char* output);
