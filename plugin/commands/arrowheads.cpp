// GRAHEAD: arrowheads, drawn as three-cornered SOLIDs, erased from a
// selection or from the whole drawing.
#include <strings.h>

#include "plugin/commands/commandbodies.h"
#include "plugin/commands/entitylists.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/input.h"

namespace {

constexpr std::size_t kAnswerSize = 101;

} // namespace

// The SOLIDs of the set whose third and fourth corners coincide in x and y,
// into a new set. The set lives for the run only: a set name kept past it
// could name another drawing's set.
int FilterArrowheads(const ads_name solids, OwnedSelection *arrowheads) {
  OwnedSelection &ArrowheadSet = *arrowheads;
  ArrowheadSet.reset();
  if (acedSSAdd(nullptr, nullptr, ArrowheadSet.name) != host::RTNORM) return 0;
  ArrowheadSet.held = true;
  std::int32_t n = 0;
  acedSSLength(solids, &n);
  for (std::int32_t i = 0; i < n; ++i) {
    ads_name solid;
    double c12[3], c13[3];
    if (acedSSName(solids, i, solid) != host::RTNORM || !EntityPoint(solid, 12, c12) || !EntityPoint(solid, 13, c13))
      continue;
    if (c12[0] == c13[0] && c12[1] == c13[1]) acedSSAdd(solid, ArrowheadSet.name, ArrowheadSet.name);
  }
  return 1;
}

int GRAHEAD() {
  PromptEchoOff echo;
  acedInitGet(0, PromptText(950));
  acutPrintf("\n");
  char answer[kAnswerSize] = "";
  const int r = acedGetKword(PromptText(951), answer, sizeof answer);
  if (r != host::RTNORM && r != host::RTNONE) return 0;
  RbList filter = TypeFilter("SOLID");
  OwnedSelection solids;
  const bool interactive = r == host::RTNONE || strcasecmp(answer, PromptText(952)) == 0;
  int selected;
  if (interactive) {
    selected = SelectFiltered(filter.get(), &solids);
    if (selected == host::RTCAN) return 0;
  } else if (strcasecmp(answer, PromptText(954)) == 0) {
    selected = acedSSGet("X", nullptr, nullptr, filter.get(), solids.name);
  } else {
    return 1;
  }
  if (!interactive) solids.held = selected == host::RTNORM;
  std::int32_t found = 0;
  OwnedSelection ArrowheadSet;
  if (solids.held && FilterArrowheads(solids.name, &ArrowheadSet)) acedSSLength(ArrowheadSet.name, &found);
  if (found == 0) {
    if (interactive) acutPrintf("\n");
    acedPrompt(PromptText(953));
    return 1;
  }
  RunCommandList(RbList(acutBuildList(host::RTSTR, "_.erase", host::RTPICKS, ArrowheadSet.name, host::RTSTR, "", 0)));
  return 1;
}
