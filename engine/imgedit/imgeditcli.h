// The imgedit command line: replays an edit script (a call trace) through
// RasterEdit on a raster file and saves the result.
#pragma once

#include <cstdio>

// Exit status 0 when the script ran and the result was saved, 1 when the
// script, the input or the output failed, 2 for a usage error. Usage goes to
// out for --help; every message names its file on err.
int ImgeditMain(int argc, char** argv, FILE* out, FILE* err);
