// The pen-width editor, not built yet: it changes nothing and answers
// cancelled.
#include "plugin/rasterize/rasterize.h"

int EditPenWidths() { return 0; }
