// How the burning calls answer an engine status: 0 and 7 are done; any
// other status shows its main-catalogue text and answers 2.
#pragma once

#include <cstdint>

int ReportBurnStatus(int32_t status);
