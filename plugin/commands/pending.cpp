// Command bodies whose issues have not filled them yet: each answers as a
// command disabled by the configuration does (text 853) and reports failure.
#include "plugin/commands/commandbodies.h"

#include "plugin/shell/commandtable.h"

namespace {

int NotBuilt() {
  DisabledCommandStub();
  return 0;
}

} // namespace

int GTRACE() { return NotBuilt(); }
int GPASTE() { return NotBuilt(); }
int GSAVE() { return NotBuilt(); }
int GCUT() { return NotBuilt(); }
int GCROP() { return NotBuilt(); }
int GERASE() { return NotBuilt(); }
int GSPECKL() { return NotBuilt(); }
int GCOPY() { return NotBuilt(); }
int GMOVE() { return NotBuilt(); }
int GSCALE() { return NotBuilt(); }
int GROTATE() { return NotBuilt(); }
int GMIRROR() { return NotBuilt(); }
int GDESKEW() { return NotBuilt(); }
int GVECTOR() { return NotBuilt(); }
int GINFO() { return NotBuilt(); }
int GCHANGE() { return NotBuilt(); }
int GCREATE() { return NotBuilt(); }
int GSMOOTH() { return NotBuilt(); }
int GINVERT() { return NotBuilt(); }
int GRESIZE() { return NotBuilt(); }
int GTURN() { return NotBuilt(); }
int GARRAY() { return NotBuilt(); }
int GHELP() { return NotBuilt(); }
int GREFLCT() { return NotBuilt(); }
int GCONVRT() { return NotBuilt(); }
int GRUB() { return NotBuilt(); }
int GOSNAP() { return NotBuilt(); }
int GEDGE() { return NotBuilt(); }
int GECONVRT() { return NotBuilt(); }
int GARC() { return NotBuilt(); }
int GCIRCLE() { return NotBuilt(); }
int GLINE() { return NotBuilt(); }
int GOFFSET() { return NotBuilt(); }
int GADESKEW() { return NotBuilt(); }
int GQEL() { return NotBuilt(); }
int GBURN() { return NotBuilt(); }
int GACTIVE() { return NotBuilt(); }
int GATTACH() { return NotBuilt(); }
int RasterSnapCommand(int) { return NotBuilt(); }
int GWARP() { return NotBuilt(); }
int GVSCAN() { return NotBuilt(); }
int GSCAN() { return NotBuilt(); }
int GCELEV() { return NotBuilt(); }
int GRAHEAD() { return NotBuilt(); }
int GRELIMIT() { return NotBuilt(); }
int GJOIN() { return NotBuilt(); }
int GVSKEW() { return NotBuilt(); }
int GCONCEN() { return NotBuilt(); }
int GCALIKE() { return NotBuilt(); }
int GAUTOSNAP() { return NotBuilt(); }
int GACLEAN() { return NotBuilt(); }
int GCLEANIOP() { return NotBuilt(); }
int GFILTER() { return NotBuilt(); }
int GSEPARATE() { return NotBuilt(); }
int GREDUCE() { return NotBuilt(); }
int GBITONAL() { return NotBuilt(); }
int GSLICE() { return NotBuilt(); }
int GRECTANGLE() { return NotBuilt(); }
int GLINE2() { return NotBuilt(); }
int GCLINE() { return NotBuilt(); }
int GCARC() { return NotBuilt(); }
int GCCIRCLE() { return NotBuilt(); }
int GCCIRCLE2P() { return NotBuilt(); }
int GDETACH() { return NotBuilt(); }
int GHYBRIDMODE() { return NotBuilt(); }
int GROTRECTANGLE() { return NotBuilt(); }
int GMCOPY() { return NotBuilt(); }
int GCOORDS() { return NotBuilt(); }
int GPDFATTACH() { return NotBuilt(); }
int GPDFSAVE() { return NotBuilt(); }
