// A host session that loads the compiled catalogues from the program's data
// folder, for tests that load the module and run its commands.
#pragma once

#include <filesystem>
#include <string>

#include "host/app/session.h"
#include "host/app/support.h"
#include "host/script/script.h"

namespace imagetest {

struct ModuleSession {
  explicit ModuleSession(const std::string &text)
      : script(text, "test.scr"), session(script, [this](std::string_view t) { out.append(t); }, options()) {}
  static host::SessionOptions options() {
    host::SessionOptions o;
    o.programDir = (std::filesystem::path(host::programFolder()) / ".." / "host" / "program").string();
    return o;
  }
  std::string out;
  host::ScriptSource script;
  host::Session session;
};

} // namespace imagetest
