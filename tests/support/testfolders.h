// The folders a test works with, from the environment CTest sets for every
// test (KORVANE_TEST_TMP, the scratch folder; KORVANE_SOURCE_DIR, the
// repository), so that no path is compiled in. Run by hand, a test falls back
// to a scratch folder under /tmp and the current folder.
#pragma once

#include <cstdlib>
#include <cstring>

inline const char* korvaneTestFolder(const char* variable) {
  if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') return value;
  return std::strcmp(variable, "KORVANE_TEST_TMP") == 0 ? "/tmp/korvane-testtmp" : ".";
}
