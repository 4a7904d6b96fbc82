// TESTPLOT: a command that only shows it ran.
#include "plugin/rasterize/rasterize.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"

int TESTPLOT() {
  PrintText(PromptText(1060));
  return 1;
}
