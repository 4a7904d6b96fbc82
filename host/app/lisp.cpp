// LISP-style function table.
#include "host/app/lisp.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "host/core/result.h"

namespace host {

namespace {

// Keeps the table of functions that modules define and runs them by name. defun enters a name with
// its code and owner, regFunc may then bind a callable to that code, and call uses it or falls
// back on the invoke callback. Names are lowered here both on entry and on lookup, which makes
// them match in any case.
std::string lower(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

} // namespace

std::string LispValue::text() const {
  switch (kind) {
  case Kind::Void:
  case Kind::Nil: return "nil";
  case Kind::Int: return std::to_string(integer);
  case Kind::Real: {
    char buf[64];
    // Six significant digits with trailing zeros dropped: 2.0 gives 2 and 0.1234567 gives
    // 0.123457.
    std::snprintf(buf, sizeof buf, "%.6g", real);
    return buf;
  }
  case Kind::String: return "\"" + string + "\"";
  }
  return "nil";
}

LispFunctions::Entry *LispFunctions::find(const std::string &name) {
  const std::string key = lower(name);
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.name == key; });
  return it == entries_.end() ? nullptr : &*it;
}

const LispFunctions::Entry *LispFunctions::find(const std::string &name) const {
  return const_cast<LispFunctions *>(this)->find(name);
}

int LispFunctions::defun(const std::string &name, int code, Module *owner) {
  if (name.empty() || code < 0) return RTERROR;
  if (Entry *e = find(name)) {
    if (e->owner != owner) return RTERROR;
    e->code = code;
    // Redefining a name drops its bound function, so call goes through invoke until regFunc binds
    // one again.
    e->fn = nullptr;
    return RTNORM;
  }
  entries_.push_back({lower(name), code, owner, nullptr});
  return RTNORM;
}

int LispFunctions::undef(const std::string &name, int code, Module *owner) {
  const std::string key = lower(name);
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) {
    return e.name == key && e.code == code && e.owner == owner;
  });
  if (it == entries_.end()) return RTERROR;
  entries_.erase(it);
  return RTNORM;
}

int LispFunctions::regFunc(LispFunction fn, int code, Module *owner) {
  bool any = false;
  // Several names may share a code and each gets the function; with no match the answer is
  // RTERROR, so defun must come first.
  for (Entry &e : entries_)
    if (e.owner == owner && e.code == code) {
      e.fn = fn;
      any = true;
    }
  return any ? RTNORM : RTERROR;
}

void LispFunctions::removeModule(Module *owner) {
  std::erase_if(entries_, [&](const Entry &e) { return e.owner == owner; });
}

bool LispFunctions::defined(const std::string &name) const { return find(name) != nullptr; }

int LispFunctions::call(const std::string &name, const std::function<int(Module *)> &invoke) {
  const Entry *e = find(name);
  if (e == nullptr) return RTERROR;
  // Copies: the function may undefine itself or others while it runs.
  const int code = e->code;
  Module *owner = e->owner;
  LispFunction fn = e->fn;
  // Kept so that a nested call hands the outer function its own code back; after the outermost
  // call this restores -1.
  const int outerCode = funCode_;
  funCode_ = code;
  result_ = {};
  int status;
  if (fn)
    status = fn() == RSERR ? RTERROR : RTNORM;
  else
    status = invoke ? invoke(owner) : RTERROR;
  funCode_ = outerCode;
  return status;
}

} // namespace host
