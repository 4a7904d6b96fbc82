// What the vector clean-up commands share: owned result-buffer lists and
// selection sets, the type and groups of an entity read and changed through
// its group-code list, host commands run with typed values, selection with a
// filter that takes the pick-first set, and the system variables they change
// for the length of a command, put back on every way out.
#pragma once

#include <memory>
#include <string>

#include "host/app/facadeselect.h"

// A result-buffer list released when it goes.
struct RbDeleter {
  void operator()(resbuf *rb) const { acutRelRb(rb); }
};
using RbList = std::unique_ptr<resbuf, RbDeleter>;

// A selection set freed when it goes; empty until a call fills name.
struct OwnedSelection {
  OwnedSelection() = default;
  OwnedSelection(const OwnedSelection &) = delete;
  OwnedSelection &operator=(const OwnedSelection &) = delete;
  ~OwnedSelection() { reset(); }
  void reset();
  ads_name name{0, 0};
  bool held = false;
};

// The pick-first set through the filter when it holds anything, else a
// selection made with the filter. The acedSSGet status.
int SelectFiltered(const resbuf *filter, OwnedSelection *set);
// (0 "ARC") or (0 "CIRCLE").
RbList ArcOrCircleFilter();
RbList TypeFilter(const char *type);

// The entity's type (group 0), empty when it cannot be read.
std::string EntityType(const ads_name entity);
// A point or real group of the entity; false when it has none.
bool EntityPoint(const ads_name entity, int code, double point[3]);
bool EntityReal(const ads_name entity, int code, double *value);
// The first group of that code set to the point or real, written back with
// acdbEntMod and acdbEntUpd; false when refused.
bool SetEntityPoint(const ads_name entity, int code, const double point[3]);
bool SetEntityReal(const ads_name entity, int code, double value);

// Runs a host command from the list (acutBuildList's arguments, ended by 0).
int RunCommandList(RbList list);

// An integer or real system variable set for a while; the old value comes
// back when the keeper goes.
class SysVarKeeper {
public:
  SysVarKeeper(const char *name, int value);
  SysVarKeeper(const char *name, double value);
  SysVarKeeper(const SysVarKeeper &) = delete;
  SysVarKeeper &operator=(const SysVarKeeper &) = delete;
  ~SysVarKeeper();
  void set(int value) const;

private:
  std::string name_;
  resbuf old_{};
  bool saved_ = false;
};

// The prompt echo off while a command types host commands; the user's value
// comes back when it goes.
class PromptEchoOff {
public:
  PromptEchoOff();
  PromptEchoOff(const PromptEchoOff &) = delete;
  PromptEchoOff &operator=(const PromptEchoOff &) = delete;
  ~PromptEchoOff();

private:
  int old_;
};

// GRAHEAD's filter: the SOLIDs of solids whose corners 12 and 13 are equal
// in x and y (triangles), into a new set. 1, or 0 when no set could be made.
int FilterArrowheads(const ads_name solids, OwnedSelection *arrowheads);
