// Stand-in for the vectorizer's object memory until its library joins the
// build: a flag that says whether the memory exists, so the engine's nesting
// of counted calls can be observed.
#include "engine/ogmm.h"

namespace {
bool ogmmExists = false;
}

int VYR_initOGMMPool(void) {
  ogmmExists = true;
  return 1;
}

void ogmmDestroy(void) { ogmmExists = false; }

bool ogmmPoolExists() { return ogmmExists; }
