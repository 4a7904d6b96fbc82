// Trace statements of the text-recognition and edge commands, whose records
// are written member by member with loops over their lists.
#pragma once

#include <cstdint>
#include <cstdio>

// The field lines of codes 82, 86, 89 to 94 and 98 to 100 (not the call line).
void writeTextCommand(FILE* f, int32_t code, const void* handle);
