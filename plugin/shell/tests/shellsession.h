// Test support: a host session on a script held in memory, one drawing open,
// the plug-in loaded through its linked entry point (so the catalogues of
// the build's support folder are read), the command-line output kept.
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/app/modules.h"
#include "host/app/session.h"
#include "host/script/script.h"
#include "host/ui/boxes.h"
#include "plugin/shell/entry.h"

namespace shelltest {

// The program's folder of the build: its data/ holds the compiled catalogues.
inline std::string programDir() {
  return (std::filesystem::path(KORVANE_TEST_TMP).parent_path() / "host" / "program").string();
}

inline host::SessionOptions options() {
  host::SessionOptions o;
  o.programDir = programDir();
  return o;
}

struct PluginSession {
  explicit PluginSession(const std::string &text)
      : script(text, "test.scr"), session(script, [this](std::string_view t) { out.append(t); }, options()) {
    session.documents().newDocument();
    std::string error;
    module = session.modules().loadLinked("rasedit", acrxEntryPoint, &error);
    EXPECT_NE(module, nullptr) << error;
    out.clear();
  }
  // Whether a message with text was shown: on the command line, or in a
  // message box while dialog boxes are in use.
  bool shown(const std::string &text) {
    if (session.transcript().find(text) != std::string::npos) return true;
    for (const auto &box : session.boxes().messageBoxes())
      if (box.text.find(text) != std::string::npos) return true;
    return false;
  }
  // Output since the last call.
  std::string take() {
    std::string t = out;
    out.clear();
    return t;
  }

  std::string out;
  host::ScriptSource script;
  host::Session session;
  host::Module *module = nullptr;
};

inline std::filesystem::path scratch(const std::string &name) {
  const std::filesystem::path dir =
      std::filesystem::path(KORVANE_TEST_TMP) / ("pluginshell-input-" + std::to_string(getpid())) / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

} // namespace shelltest
