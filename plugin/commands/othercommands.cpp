// GCOORDS scales the active image entity about a base point by the ratio of
// two distances through the host's own SCALE; GHELP opens the help file;
// GOSNAP reads a comma list of raster snap keywords; GQEL, GSCAN and GVSCAN
// only say they are not available; RasterUndo undoes the last engine change.
#include "plugin/commands/othercommands.h"

#include <cstring>
#include <string>
#include <utility>

#include "engine/rasteredit.h"
#include "host/app/facade.h"
#include "host/app/help.h"
#include "host/app/session.h"
#include "host/db/selection.h"
#include "host/input/editor.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/openrasters.h"
#include "plugin/commands/prologue.h"
#include "plugin/images/activeimage.h"
#include "plugin/rasterize/rasterize.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/keywords.h"

int RasterSnapMask = 0;

namespace {

constexpr int kTextFirstDistance = 116;
constexpr int kTextSecondDistance = 117;
constexpr int kTextBasePoint = 1198;
constexpr int kTextSnapModes = 507;
constexpr int kTextUnknownSnap = 508;
constexpr int kTextNotAvailable = 1060;
constexpr std::size_t kLongestSnapKeyword = 8;
constexpr const char *HelpFileName = "brelwin.chm";

std::string number(double v) { return FormatText("%.17g", v); }

// The host's SCALE on the image entity alone: it is handed over as the
// previous selection, and the user's previous selection comes back after.
void ScaleImageEntity(host::ObjectId image, const double base[2], double factor) {
  host::Session *session = host::facadeSession();
  host::Document *doc = session != nullptr ? session->documents().curDocument() : nullptr;
  if (doc == nullptr) return;
  host::SelectionSets &sets = doc->editor().selectionSets();
  host::SelectionSet users = sets.previous();
  host::SelectionSet only;
  only.add(image);
  sets.setPrevious(std::move(only));
  const std::string point = FormatText("%.17g,%.17g", base[0], base[1]), k = number(factor);
  const char *tokens[] = {"_SCALE", "_P", "", point.c_str(), k.c_str()};
  const int echo = SwapPromptSysVar(0);
  acedCommandS(tokens, 5);
  SwapPromptSysVar(echo);
  sets.setPrevious(std::move(users));
}

// One pass over a comma list of snap keywords: 1 with the mask stored, 0
// when the list selects nothing (nothing stored), -1 for a keyword that is
// too long or unknown.
int ReadSnapKeywords(const char *answer) {
  int mask = 0;
  const char *p = answer;
  while (*p != '\0') {
    const char *comma = std::strchr(p, ',');
    const std::size_t length = comma != nullptr ? static_cast<std::size_t>(comma - p) : std::strlen(p);
    if (length == 0) break;
    if (length > kLongestSnapKeyword) return -1;
    const std::string word(p, length);
    const int value = KeywordValueUpper(SnapKeywordTable, word.c_str());
    if (value < 0) return -1;
    if (value == 0) {
      RasterSnapMask = 0;
      return 1;
    }
    mask |= value;
    if (comma == nullptr) break;
    p = comma + 1;
  }
  if (mask == 0) return 0;
  RasterSnapMask = mask;
  return 1;
}

} // namespace

int GCOORDS() {
  if (!RasterIsActive(RastLayerTable.current)) return 0;
  ShowGraphicsScreen();
  double d1 = 1.0;
  if (!AskDistance(FormatText(PromptText(kTextFirstDistance), d1).c_str(), nullptr, &d1)) return 0;
  double d2 = d1;
  if (!AskDistance(FormatText(PromptText(kTextSecondDistance), d2).c_str(), nullptr, &d2)) return 0;
  acutPrintf("\n");
  double base[3] = {0.0, 0.0, 0.0};
  if (!AskPlainPoint(FormatText(PromptText(kTextBasePoint), base[0], base[1]).c_str(), &base[0], &base[1],
                     &base[2]))
    return 0;
  ShowGraphicsScreen();
  const host::ObjectId image = GetZevState().GetImageId();
  if (image.isNull()) return 0;
  ScaleImageEntity(image, base, d2 / d1);
  return 1;
}

int GHELP() {
  char path[1024];
  if (acedFindFile(HelpFileName, path, sizeof path) != host::RTNORM) return 1;
  if (host::Session *session = host::facadeSession()) session->help().open(path);
  return 1;
}

int GOSNAP() {
  for (;;) {
    InputBuffer[0] = '\0';
    if (!AskStringInto(0, PromptText(kTextSnapModes), InputBuffer, kInputBufferSize)) return 0;
    const int read = ReadSnapKeywords(InputBuffer);
    if (read >= 0) return read;
    PromptLine(PromptText(kTextUnknownSnap));
  }
}

int GQEL() {
  PrintText(PromptText(kTextNotAvailable));
  return 1;
}

int GSCAN() {
  PromptLine(PromptText(kTextNotAvailable));
  acutPrintf("\n");
  return 1;
}

int GVSCAN() { return GSCAN(); }

int RasterUndo() {
  RasterEdit(REDIT_UNDO, nullptr);
  RefreshByCommand();
  return 1;
}
