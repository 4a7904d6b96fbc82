// The line naming the format of a drawing save, and the image save it
// announces.
#include "host/app/facade.h"
#include "host/app/session.h"
#include "plugin/images/imagesave.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/input.h"
#include "plugin/shell/savewatch.h"

namespace {

// Used when there is no document to ask.
constexpr int NoDocumentFormat = 60;

} // namespace

int SaveFormatText(int formatCode) {
  switch (formatCode) {
  case 1: return 897;
  case 4: return 896;
  case 8: case 9: return 895;
  case 12: case 13: return 1026;
  case 24: case 25: return 1135;
  case 36: case 37: return 1136;
  case 48: case 49: return 1150;
  case 64: case 65: return 1219;
  default: return 1195;
  }
}

void ReportSaveFormat() {
  int format = NoDocumentFormat;
  if (host::Session *session = host::facadeSession())
    if (host::Document *doc = session->documents().curDocument()) format = doc->formatForSave();
  PromptLine(PromptText(SaveFormatText(format)));
  SaveModifiedImages();
}
