// The gutter kind the uncurving methods choose by: 0 one page (also for a page
// without border analysis), 1 a horizontal gutter, 2 a vertical one.
#pragma once

#include <cstdint>

#include "cleantool/scpage.h"

int32_t pageGutterKind(const scPage* page);
