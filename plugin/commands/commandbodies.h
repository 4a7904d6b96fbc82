// The bodies the command table dispatches. Bodies not built yet (their
// issues fill them) are declared here and answer through the disabled-command
// path (pending.cpp); the built ones come from the headers of their subjects.
#pragma once

#include "plugin/commands/editcommands.h"
#include "plugin/commands/rasterlayers.h"
#include "plugin/commands/textcommands.h"
#include "plugin/rasterize/rasterize.h"

int GTRACE();
int GPASTE();
int GSAVE();
int GCUT();
int GCROP();
int GSPECKL();
int GDESKEW();
int GVECTOR();
int GINFO();
int GCHANGE();
int GCREATE();
int GSMOOTH();
int GINVERT();
int GRESIZE();
int GTURN();
int GHELP();
int GREFLCT();
int GCONVRT();
int GOSNAP();
int GEDGE();
int GECONVRT();
int GARC();
int GCIRCLE();
int GLINE();
int GOFFSET();
int GADESKEW();
int GQEL();
int GBURN();
int GACTIVE();
int GATTACH();
int RasterSnapCommand(int mode);
int GWARP();
int GVSCAN();
int GSCAN();
int GCELEV();
int GRAHEAD();
int GRELIMIT();
int GJOIN();
int GVSKEW();
int GCONCEN();
int GCALIKE();
int GAUTOSNAP();
int GFILTER();
int GSEPARATE();
int GREDUCE();
int GBITONAL();
int GRECTANGLE();
int GLINE2();
int GCLINE();
int GCARC();
int GCCIRCLE();
int GCCIRCLE2P();
int GDETACH();
int GROTRECTANGLE();
int GCOORDS();
int GPDFATTACH();
int GPDFSAVE();
