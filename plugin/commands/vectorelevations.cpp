// GCELEV: contour polylines picked one after another take rising elevations,
// from a base by a fixed interval, both asked in the "cinfo" dialog.
#include <vector>

#include "plugin/commands/commandbodies.h"
#include "plugin/commands/entitylists.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dialogs.h"
#include "plugin/shell/format.h"

namespace {

// An interval of 0 would give every contour the same height.
constexpr double kDefaultInterval = 5.0;

void UsableInterval() {
  if (CinfoInterval == 0.0) CinfoInterval = kDefaultInterval;
}

} // namespace

int GCELEV() {
  PromptEchoOff echo;
  UsableInterval();
  if (!LoadDclFile() || CinfoDialog() != 1) return 0;
  UsableInterval();
  double elevation = CinfoBaseElevation;
  // The lists of the polylines changed so far: a cancel puts them back, so
  // that a cancelled command leaves the drawing as it found it.
  std::vector<RbList> before;
  auto cancelled = [&before] {
    for (auto it = before.rbegin(); it != before.rend(); ++it) acdbEntMod(it->get());
    return 0;
  };
  for (;;) {
    acutPrintf("\n");
    acedInitGet(0, PromptText(947));
    ads_name picked;
    ads_point at;
    const int r = acedEntSel(PromptText(948), picked, at);
    if (r == host::RTERROR) continue;
    if (r == host::RTKWORD) return 1;
    if (r != host::RTNORM) return cancelled();
    const std::string type = EntityType(picked);
    if (type == "LWPOLYLINE" || type == "POLYLINE") before.emplace_back(acdbEntGet(picked));
    if (type == "LWPOLYLINE") {
      RunCommandList(RbList(acutBuildList(host::RTSTR, "_.change", host::RTENAME, picked, host::RTSTR, "",
                                          host::RTSTR, "_P", host::RTSTR, "_E", host::RTREAL, elevation,
                                          host::RTSTR, "", 0)));
    } else if (type == "POLYLINE") {
      double header[3];
      if (!EntityPoint(picked, 10, header)) continue;
      header[2] = elevation;
      SetEntityPoint(picked, 10, header);
    } else {
      continue;
    }
    acutPrintf("\n");
    PrintText(PromptText(949), elevation);
    elevation += CinfoInterval;
  }
}
