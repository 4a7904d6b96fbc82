// Command bodies whose issues have not filled them yet: each answers as a
// command disabled by the configuration does (text 853) and reports failure.
#include "plugin/commands/commandbodies.h"

#include "plugin/shell/commandtable.h"

int GPASTE() { return CommandNotBuilt(); }
int GSAVE() { return CommandNotBuilt(); }
int GCUT() { return CommandNotBuilt(); }
int GCROP() { return CommandNotBuilt(); }
int GCHANGE() { return CommandNotBuilt(); }
int GCREATE() { return CommandNotBuilt(); }
int GRESIZE() { return CommandNotBuilt(); }
int GHELP() { return CommandNotBuilt(); }
int GOSNAP() { return CommandNotBuilt(); }
int GARC() { return CommandNotBuilt(); }
int GCIRCLE() { return CommandNotBuilt(); }
int GLINE() { return CommandNotBuilt(); }
int GOFFSET() { return CommandNotBuilt(); }
int GQEL() { return CommandNotBuilt(); }
int GBURN() { return CommandNotBuilt(); }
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
int GRECTANGLE() { return CommandNotBuilt(); }
int GLINE2() { return CommandNotBuilt(); }
int GCLINE() { return CommandNotBuilt(); }
int GCARC() { return CommandNotBuilt(); }
int GCCIRCLE() { return CommandNotBuilt(); }
int GCCIRCLE2P() { return CommandNotBuilt(); }
int GROTRECTANGLE() { return CommandNotBuilt(); }
int GCOORDS() { return CommandNotBuilt(); }
int GPDFATTACH() { return CommandNotBuilt(); }
int GPDFSAVE() { return CommandNotBuilt(); }
