// Why a raster file cannot be read, in the words every program prints: the
// file layer's status text followed by the reader's own detail when it gave
// one (a TIFF's compression or sample depth), so a user learns what to change.
#pragma once

#include <cstdio>
#include <string>

#include "korvane/rio/rioformat.h"

// The status text, then ": detail" when detail is given and not empty.
std::string rioReadFailureText(rioStatus status, const char* detail);
// The reason for a file an import refused or stopped on part way: the file
// is read again from its start until the reader's first error. Empty when a
// second reading finds none.
std::string RasterFileFailureText(FILE* file);
