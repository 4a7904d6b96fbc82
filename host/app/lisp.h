// LISP-style functions that modules define: a name typed in a script as
// "(name)" runs the module's function and prints what it returned. A module
// names a function with a code (defun) and either hands the host a function
// for that code (regFunc), which the host then calls directly, or leaves the
// host to send its entry point the invoke-function message with the code.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace host {

class Module;

// ADS function results.
inline constexpr int RSRSLT = 1; // the function returned a result
inline constexpr int RSERR = 3;  // the function failed

struct LispValue {
  enum class Kind { Void, Nil, Int, Real, String } kind = Kind::Void;
  long integer = 0;
  double real = 0;
  std::string string;
  // As the command line shows it: "nil" for nil and void, numbers plainly,
  // strings quoted.
  std::string text() const;
};

using LispFunction = std::function<int()>;

class LispFunctions {
public:
  // Names compare without regard to case. RTNORM, or RTERROR for an empty
  // name, a negative code or a name another module defined.
  int defun(const std::string &name, int code, Module *owner);
  int undef(const std::string &name, int code, Module *owner);
  // Binds code to fn for the functions owner defined with that code.
  int regFunc(LispFunction fn, int code, Module *owner);
  // Forgets every function of the module (it is being unloaded).
  void removeModule(Module *owner);
  bool defined(const std::string &name) const;

  // Runs the function: its registered fn, else invoke(owner) (the entry
  // point's invoke message). RTNORM with the result in result(), RTERROR
  // when the name is unknown or the function answered RSERR.
  int call(const std::string &name, const std::function<int(Module *)> &invoke);

  // During a call: the code of the function running (acedGetFunCode), -1
  // outside any call; and the ret calls setting its result.
  int funCode() const { return funCode_; }
  void ret(LispValue v) { result_ = std::move(v); }
  const LispValue &result() const { return result_; }

private:
  struct Entry {
    std::string name; // lower case
    int code;
    Module *owner;
    LispFunction fn;
  };
  Entry *find(const std::string &name);
  const Entry *find(const std::string &name) const;

  std::vector<Entry> entries_;
  int funCode_ = -1;
  LispValue result_;
};

} // namespace host
