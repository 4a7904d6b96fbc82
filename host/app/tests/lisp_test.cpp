// LISP-style functions: defined by a module, called by name, with their
// results as the command line shows them.
#include "host/app/tests/apptest.h"

#include "host/app/facade.h"
#include "host/app/lisp.h"

using apptest::ScriptedSession;
using host::LispFunctions;

// These tests exercise one LispFunctions table each: defun ties a name to a code and an owning
// module, regFunc attaches a callable to that code, and call finds the name without regard to
// case. An attached callable runs directly; otherwise the callback passed to call receives the
// owner while funCode reports the code. The last test reaches an unknown name through a scripted
// session instead. The module pointers are made-up addresses, so they can be compared but must not
// be dereferenced.
TEST(Lisp, RegisteredFunctionsAreCalledDirectly) {
  LispFunctions f;
  host::Module *owner = reinterpret_cast<host::Module *>(0x10);
  ASSERT_EQ(f.defun("LastSave", 0, owner), host::RTNORM);
  ASSERT_EQ(f.regFunc([&] {
    f.ret({host::LispValue::Kind::Int, 42, 0, {}});
    return host::RSRSLT;
  }, 0, owner), host::RTNORM);
  int invoked = 0;
  EXPECT_EQ(f.call("lastsave", [&](host::Module *) { return ++invoked, host::RTNORM; }), host::RTNORM);
  // The callback increments before it returns, so a single use of it would leave 1 here.
  EXPECT_EQ(invoked, 0);
  EXPECT_EQ(f.result().text(), "42");
  // Code 0 was in use during the call; once it is over, funCode goes back to -1.
  EXPECT_EQ(f.funCode(), -1);
}

TEST(Lisp, UnregisteredFunctionsGoThroughTheInvokeMessage) {
  LispFunctions f;
  host::Module *owner = reinterpret_cast<host::Module *>(0x10);
  ASSERT_EQ(f.defun("seven", 7, owner), host::RTNORM);
  // -2 is neither the code 7 nor the idle -1, so a callback that never ran would show.
  int codeSeen = -2;
  host::Module *to = nullptr;
  EXPECT_EQ(f.call("SEVEN", [&](host::Module *m) {
    codeSeen = f.funCode();
    to = m;
    return host::RTNORM;
  }), host::RTNORM);
  EXPECT_EQ(codeSeen, 7);
  EXPECT_EQ(to, owner);
  EXPECT_EQ(f.result().text(), "nil");
}

TEST(Lisp, RefusalsAndResultsAsShown) {
  LispFunctions f;
  host::Module *a = reinterpret_cast<host::Module *>(0x10), *b = reinterpret_cast<host::Module *>(0x20);
  EXPECT_EQ(f.defun("", 0, a), host::RTERROR);
  EXPECT_EQ(f.defun("x", -1, a), host::RTERROR);
  ASSERT_EQ(f.defun("x", 0, a), host::RTNORM);
  EXPECT_EQ(f.defun("X", 1, b), host::RTERROR); // another module's name
  // Module a defined only code 0, so there is no function with code 5 to attach to.
  EXPECT_EQ(f.regFunc([] { return host::RSRSLT; }, 5, a), host::RTERROR);
  EXPECT_EQ(f.call("nothere", nullptr), host::RTERROR);
  ASSERT_EQ(f.regFunc([] { return host::RSERR; }, 0, a), host::RTNORM);
  // RSERR from the callable becomes RTERROR for the caller.
  EXPECT_EQ(f.call("x", nullptr), host::RTERROR);
  const struct {
    host::LispValue v;
    const char *text;
  } shown[] = {
      {{host::LispValue::Kind::Void, 0, 0, {}}, "nil"},
      {{host::LispValue::Kind::Nil, 0, 0, {}}, "nil"},
      {{host::LispValue::Kind::Int, -3, 0, {}}, "-3"},
      {{host::LispValue::Kind::Real, 0, 2.5, {}}, "2.5"},
      {{host::LispValue::Kind::String, 0, 0, "ab"}, "\"ab\""},
  };
  for (const auto &c : shown) EXPECT_EQ(c.v.text(), c.text);
  f.removeModule(a);
  EXPECT_FALSE(f.defined("x"));
}

TEST(Lisp, AnUnknownFunctionInAScriptFails) {
  ScriptedSession s("(nosuch)\n");
  EXPECT_EQ(s.run(), host::RTERROR);
  EXPECT_NE(s.out.find("no function definition: nosuch"), std::string::npos);
}
