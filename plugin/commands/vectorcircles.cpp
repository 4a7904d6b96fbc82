// GCALIKE and GCONCEN: selected arcs and circles take the radius, or the
// centre, of a reference picked in the drawing.
#include <cstring>
#include <strings.h>

#include "host/app/facadegraphics.h"
#include "plugin/commands/commandbodies.h"
#include "plugin/commands/entitylists.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/format.h"

namespace {

// 0 radius, 1 diameter: how GCALIKE asks the size, kept between runs.
int SizeMode = 0;

constexpr std::size_t kKeywordSize = 21;

bool IsArcOrCircle(const std::string &type) { return type == "ARC" || type == "CIRCLE"; }

// Every member of the set but skip gets the point (code 10) or real (40).
void SetMembers(const ads_name set, const ads_name skip, int code, const double *point, double value) {
  std::int32_t n = 0;
  acedSSLength(set, &n);
  for (std::int32_t i = 0; i < n; ++i) {
    ads_name member;
    if (acedSSName(set, i, member) != host::RTNORM) continue;
    if (skip && member[0] == skip[0]) continue;
    if (point) SetEntityPoint(member, code, point);
    else SetEntityReal(member, code, value);
  }
}

// One size question: a distance from the centre, Enter keeping the value.
// RTNORM (value set or kept), RTKWORD (SizeMode changed), RTERROR, RTCAN.
int AskSize(int text, const double centre[3], double *value) {
  acutPrintf("\n");
  const std::string prompt = FormatText(PromptText(text), *value);
  acedInitGet(host::RSG_NOZERO | host::RSG_NONEG, PromptText(966));
  double d = 0;
  const int r = acedGetDist(centre, prompt.c_str(), &d);
  if (r == host::RTNORM) *value = d;
  if (r == host::RTNONE) return host::RTNORM;
  if (r == host::RTKWORD) {
    char word[kKeywordSize] = "";
    acedGetInput(word, sizeof word);
    SizeMode = strcasecmp(word, PromptText(967)) == 0 ? 1 : 0;
  }
  return r;
}

// The selection both commands start with: -1 when something was selected,
// else what the command answers (0 cancelled, 1 nothing selected).
int SelectArcsAndCircles(OwnedSelection *set) {
  RbList filter = ArcOrCircleFilter();
  const int selected = SelectFiltered(filter.get(), set);
  if (selected == host::RTCAN) return 0;
  return selected == host::RTNORM ? -1 : 1;
}

} // namespace

int GCALIKE() {
  PromptEchoOff echo;
  OwnedSelection set;
  if (const int r = SelectArcsAndCircles(&set); r != -1) return r;
  ads_name reference;
  ads_point at;
  for (;;) {
    acutPrintf("\n");
    const int r = acedEntSel(PromptText(963), reference, at);
    if (r == host::RTNORM) break;
    if (r != host::RTERROR) return 0;
  }
  const std::string type = EntityType(reference);
  double centre[3] = {0, 0, 0}, radius = 0;
  if (!IsArcOrCircle(type) || !EntityPoint(reference, 10, centre) || !EntityReal(reference, 40, &radius)) return 1;
  double diameter = 2 * radius;
  int last;
  do {
    last = host::RTNORM;
    if (SizeMode == 0) {
      const double before = radius;
      last = AskSize(964, centre, &radius);
      if (last == host::RTCAN) return 0;
      if (radius != before) diameter = 2 * radius;
    }
    if (SizeMode == 1 && last != host::RTERROR) {
      last = AskSize(965, centre, &diameter);
      if (last == host::RTCAN) return 0;
      radius = diameter / 2;
    }
  } while (last == host::RTERROR || last == host::RTKWORD);
  if (type == "ARC") {
    SetEntityReal(reference, 40, radius);
  } else {
    RunCommandList(RbList(acutBuildList(host::RTSTR, "_erase", host::RTENAME, reference, host::RTSTR, "", 0)));
    RunCommandList(RbList(acutBuildList(host::RTSTR, "_circle", host::RT3DPOINT, centre, host::RTREAL, radius, 0)));
  }
  SetMembers(set.name, reference, 40, nullptr, radius);
  return 1;
}

int GCONCEN() {
  PromptEchoOff echo;
  OwnedSelection set;
  if (const int r = SelectArcsAndCircles(&set); r != -1) return r;
  double centre[3] = {0, 0, 0};
  for (;;) {
    acutPrintf("\n");
    acedInitGet(0, PromptText(968));
    ads_name picked;
    ads_point at;
    const int r = acedEntSel(PromptText(961), picked, at);
    if (r == host::RTERROR) continue;
    if (r == host::RTKWORD) {
      acutPrintf("\n");
      ads_point typed;
      if (acedGetPoint(nullptr, PromptText(962), typed) != host::RTNORM) return 0;
      // The point is in the UCS; the entities keep world coordinates.
      resbuf ucs{}, world{};
      ucs.restype = world.restype = host::RTSHORT;
      ucs.resval.rint = 1;
      world.resval.rint = 0;
      if (acedTrans(typed, &ucs, &world, 0, centre) != host::RTNORM) std::memcpy(centre, typed, sizeof centre);
      break;
    }
    if (r != host::RTNORM) return 0;
    if (!EntityPoint(picked, 10, centre)) continue;
    break;
  }
  SetMembers(set.name, nullptr, 10, centre, 0);
  return 1;
}
