// Command bodies whose issues have not filled them yet: each answers as a
// command disabled by the configuration does (text 853) and reports failure.
#include "plugin/commands/commandbodies.h"

#include "plugin/shell/commandtable.h"

int GTRACE() { return CommandNotBuilt(); }
int GSPECKL() { return CommandNotBuilt(); }
int GDESKEW() { return CommandNotBuilt(); }
int GVECTOR() { return CommandNotBuilt(); }
int GSMOOTH() { return CommandNotBuilt(); }
int GINVERT() { return CommandNotBuilt(); }
int GTURN() { return CommandNotBuilt(); }
int GREFLCT() { return CommandNotBuilt(); }
int GCONVRT() { return CommandNotBuilt(); }
int GEDGE() { return CommandNotBuilt(); }
int GECONVRT() { return CommandNotBuilt(); }
int GADESKEW() { return CommandNotBuilt(); }
int GFILTER() { return CommandNotBuilt(); }
int GSEPARATE() { return CommandNotBuilt(); }
int GREDUCE() { return CommandNotBuilt(); }
int GBITONAL() { return CommandNotBuilt(); }
int GPDFATTACH() { return CommandNotBuilt(); }
int GPDFSAVE() { return CommandNotBuilt(); }
