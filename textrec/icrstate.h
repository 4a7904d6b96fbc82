// The module state of the recognition fonts, shared by the files that build
// the tables, keep the font list and read and write fonts.
#pragma once

#include <vector>

#include "textrec/icrfont.h"

struct icrModuleState {
  icrFont* fonts = nullptr;
  icrTemplate* templates = nullptr;
  std::vector<int16_t> orientations;  // as given to the last icrInit
  int (*weights)[6] = nullptr;
  int (*products)[256] = nullptr;
  int32_t idCounter = 0;
};

icrModuleState& icrState();
void icrFreeFont(icrFont* font);
