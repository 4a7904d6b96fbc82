// Entity group lists, selection sets, typed host commands and kept system
// variables for the vector clean-up commands.
#include "plugin/commands/entitylists.h"

#include <cstdlib>

#include "plugin/shell/promptsysvar.h"

// Reads and edits entities through their group-code lists, and holds selection sets and system
// variables in objects whose destructors give them back. Each read or change fetches a fresh list,
// finds the first group with the wanted code and, for a change, edits that list in place before
// writing it back. RbList releases the list on every return.
void OwnedSelection::reset() {
  if (held) acedSSFree(name);
  held = false;
}

int SelectFiltered(const resbuf *filter, OwnedSelection *set) {
  // The calls below write a new name over the old one, so a set still held is freed first.
  set->reset();
  int r = acedSSGet("_I", nullptr, nullptr, filter, set->name);
  if (r != host::RTNORM) r = acedSSGet(nullptr, nullptr, nullptr, filter, set->name);
  set->held = r == host::RTNORM;
  return r;
}

RbList ArcOrCircleFilter() {
  // RTDXF0 stands for group 0, since a plain 0 would end the argument list. The -4 groups bracket
  // the two types as alternatives.
  return RbList(acutBuildList(-4, "<or", host::RTDXF0, "ARC", host::RTDXF0, "CIRCLE", -4, "or>", 0));
}

RbList TypeFilter(const char *type) { return RbList(acutBuildList(host::RTDXF0, type, 0)); }

namespace {

resbuf *findCode(resbuf *rb, int code) {
  for (; rb != nullptr; rb = rb->rbnext)
    if (rb->restype == code) return rb;
  return nullptr;
}

RbList entityList(const ads_name entity) { return RbList(entity ? acdbEntGet(entity) : nullptr); }

bool writeBack(const ads_name entity, const resbuf *list) {
  return acdbEntMod(list) == host::RTNORM && acdbEntUpd(entity) == host::RTNORM;
}

} // namespace

std::string EntityType(const ads_name entity) {
  RbList list = entityList(entity);
  const resbuf *type = findCode(list.get(), 0);
  return type && type->resval.rstring ? type->resval.rstring : "";
}

bool EntityPoint(const ads_name entity, int code, double point[3]) {
  RbList list = entityList(entity);
  const resbuf *rb = findCode(list.get(), code);
  if (rb == nullptr) return false;
  // rb points into list, so the values are copied out before list is released on return.
  for (int i = 0; i < 3; ++i) point[i] = rb->resval.rpoint[i];
  return true;
}

bool EntityReal(const ads_name entity, int code, double *value) {
  RbList list = entityList(entity);
  const resbuf *rb = findCode(list.get(), code);
  if (rb == nullptr) return false;
  *value = rb->resval.rreal;
  return true;
}

bool SetEntityPoint(const ads_name entity, int code, const double point[3]) {
  RbList list = entityList(entity);
  resbuf *rb = findCode(list.get(), code);
  if (rb == nullptr) return false;
  for (int i = 0; i < 3; ++i) rb->resval.rpoint[i] = point[i];
  return writeBack(entity, list.get());
}

bool SetEntityReal(const ads_name entity, int code, double value) {
  RbList list = entityList(entity);
  resbuf *rb = findCode(list.get(), code);
  if (rb == nullptr) return false;
  rb->resval.rreal = value;
  return writeBack(entity, list.get());
}

// An empty list returns RTERROR without running anything; otherwise the list is released once the
// command has returned.
int RunCommandList(RbList list) { return list ? acedCmdS(list.get()) : host::RTERROR; }

SysVarKeeper::SysVarKeeper(const char *name, int value) : name_(name) {
  // saved_ tells the destructor whether old_ holds a value to put back.
  saved_ = acedGetVar(name, &old_) == host::RTNORM;
  set(value);
}

// The argument's type picks the constructor: 0 is sent as RTSHORT, 0.0 as RTREAL.
SysVarKeeper::SysVarKeeper(const char *name, double value) : name_(name) {
  saved_ = acedGetVar(name, &old_) == host::RTNORM;
  resbuf v{};
  v.restype = host::RTREAL;
  v.resval.rreal = value;
  acedSetVar(name, &v);
}

void SysVarKeeper::set(int value) const {
  resbuf v{};
  v.restype = host::RTSHORT;
  // The value travels as a 16-bit short, so it must lie between -32768 and 32767.
  v.resval.rint = static_cast<short>(value);
  acedSetVar(name_.c_str(), &v);
}

SysVarKeeper::~SysVarKeeper() {
  if (!saved_) return;
  acedSetVar(name_.c_str(), &old_);
  // A string returned by acedGetVar belongs to the caller; it is freed only after the write-back
  // that still reads it.
  if (old_.restype == host::RTSTR) std::free(old_.resval.rstring);
}

PromptEchoOff::PromptEchoOff() : old_(SwapPromptSysVar(0)) {}
PromptEchoOff::~PromptEchoOff() { SwapPromptSysVar(old_); }
