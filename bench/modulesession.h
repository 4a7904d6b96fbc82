// What the benchmarks that run the plug-in in a child share: a host session
// with a new drawing and the module loaded through its linked entry point,
// its catalogues found in the program folder beside bench/.
#pragma once

#include <filesystem>
#include <string>

#include "host/app/modules.h"
#include "host/app/session.h"
#include "host/script/script.h"
#include "plugin/shell/entry.h"

namespace benchmodule {

struct Session {
  explicit Session(const std::string &text)
      : script(text, "bench.scr"), session(script, [](std::string_view) {}, options()) {
    session.documents().newDocument();
    std::string error;
    loaded = session.modules().loadLinked("rasedit", acrxEntryPoint, &error) != nullptr;
  }
  static host::SessionOptions options() {
    host::SessionOptions o;
    o.programDir =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "host" / "program").string();
    return o;
  }
  host::ScriptSource script;
  host::Session session;
  bool loaded = false;
};

} // namespace benchmodule
