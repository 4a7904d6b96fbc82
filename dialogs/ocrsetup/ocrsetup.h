// The text-recognition settings sheet library: one call that takes over the
// settings record, lets the user edit it on four pages (raster input,
// character recognition, word recognition, text output) and hands it back.
// The record and its callbacks are declared with the plug-in's text
// settings; the record's arrays and strings change hands across this call,
// so each side allocates and releases them only with the caller's functions.
#pragma once

#include "textrec/textconfig.h"

// Only the call below leaves the library.
#define OCRSETUP_API __attribute__((visibility("default")))

extern "C" {

// Releases every array and string of *params with release as it takes them
// over, shows the sheet, and always writes the record back (after OK with
// the pages' values, otherwise with what came in), every array and string
// new from alloc, which must give zeroed blocks as calloc does. Texts come
// from text by id (3001-3070), built-in English where it gives null; text is
// kept for the library's later use. 1 when the record was written back.
// 0 when memory ran out: the record then holds either what it came with
// (nothing was taken over) or no arrays and strings at all (null, counts 0),
// so the caller releases whatever it still holds. Not re-entrant.
OCRSETUP_API int do_textconfigC(TextConfigParams *params, promptTextFunc text, textConfigAllocFunc alloc,
                                textConfigFreeFunc release);

} // extern "C"
