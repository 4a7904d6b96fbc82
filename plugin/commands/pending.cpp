// Command bodies whose issues have not filled them yet: each answers as a
// command disabled by the configuration does (text 853) and reports failure.
#include "plugin/commands/commandbodies.h"

#include "plugin/shell/commandtable.h"

int GTRACE() { return CommandNotBuilt(); }
int GSPECKL() { return CommandNotBuilt(); }
int GDESKEW() { return CommandNotBuilt(); }
int GVECTOR() { return CommandNotBuilt(); }
int GCHANGE() { return CommandNotBuilt(); }
int GSMOOTH() { return CommandNotBuilt(); }
int GINVERT() { return CommandNotBuilt(); }
int GTURN() { return CommandNotBuilt(); }
int GHELP() { return CommandNotBuilt(); }
int GREFLCT() { return CommandNotBuilt(); }
int GCONVRT() { return CommandNotBuilt(); }
int GOSNAP() { return CommandNotBuilt(); }
int GEDGE() { return CommandNotBuilt(); }
int GECONVRT() { return CommandNotBuilt(); }
int GOFFSET() { return CommandNotBuilt(); }
int GADESKEW() { return CommandNotBuilt(); }
int GQEL() { return CommandNotBuilt(); }
int RasterSnapCommand(int) { return CommandNotBuilt(); }
int GWARP() { return CommandNotBuilt(); }
int GVSCAN() { return CommandNotBuilt(); }
int GSCAN() { return CommandNotBuilt(); }
int GCELEV() { return CommandNotBuilt(); }
int GRAHEAD() { return CommandNotBuilt(); }
int GRELIMIT() { return CommandNotBuilt(); }
int GJOIN() { return CommandNotBuilt(); }
int GVSKEW() { return CommandNotBuilt(); }
int GCONCEN() { return CommandNotBuilt(); }
int GCALIKE() { return CommandNotBuilt(); }
int GAUTOSNAP() { return CommandNotBuilt(); }
int GFILTER() { return CommandNotBuilt(); }
int GSEPARATE() { return CommandNotBuilt(); }
int GREDUCE() { return CommandNotBuilt(); }
int GBITONAL() { return CommandNotBuilt(); }
int GCLINE() { return CommandNotBuilt(); }
int GCARC() { return CommandNotBuilt(); }
int GCCIRCLE() { return CommandNotBuilt(); }
int GCCIRCLE2P() { return CommandNotBuilt(); }
int GCOORDS() { return CommandNotBuilt(); }
int GPDFATTACH() { return CommandNotBuilt(); }
int GPDFSAVE() { return CommandNotBuilt(); }
