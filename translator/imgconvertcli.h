// The imgconvert command: the driver's syntax (IN OUT -rof KEY ...) or, when
// any argument begins with "--", the batch front end of the main dialog.
#pragma once

#include <cstdio>

// Runs the command; questions are read from `in`, what was asked for (the
// usage, the format list, the settings) goes to `out`, messages and progress
// to `err`. Returns the exit status: 0 done, 1 a translation failed, 2 a usage
// error.
int ImgconvertMain(int argc, char** argv, FILE* in, FILE* out, FILE* err);
