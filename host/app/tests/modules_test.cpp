// Plug-in modules: the minimodule loaded as the program loads it, its
// life-cycle messages in the host's order, its command and LISP functions,
// and the modules refused.
#include <fstream>

#include "host/app/tests/apptest.h"

#include "host/app/commands.h"
#include "host/app/lisp.h"
#include "host/app/modules.h"

using apptest::ScriptedSession;

namespace {

// The minimodule is built beside the program, in the build tree whose
// scratch folder the tests are given.
std::string minimodulePath() {
  // parent_path drops the scratch folder's own name, so the module is looked for in a sibling
  // tree. The macro must not end in a slash, since parent_path would then remove only the slash
  // and the result would lie inside the scratch folder.
  return (std::filesystem::path(KORVANE_TEST_TMP).parent_path() / "host" / "program" / "korvane-minimodule.so")
      .string();
}

std::vector<std::string> messages(const host::ModuleLoader &loader) { return loader.log(); }

} // namespace

TEST(Modules, LifeCycleMessagesComeInTheHostsOrder) {
  ScriptedSession s("(minidocs)\nNEW\nCLOSE\n");
  std::string error;
  // Loading happens before the script runs, while one drawing is already open, so messages 1 and 3
  // come first in the log. The script then adds 5 for the LISP call, 3 for NEW and 4 for CLOSE.
  host::Module *m = s.session.modules().load(minimodulePath(), &error);
  ASSERT_NE(m, nullptr) << error;
  EXPECT_TRUE(m->unlocked);
  EXPECT_TRUE(m->mdiAware);
  ASSERT_EQ(s.run(), host::RTNORM);
  // The shutdown has to come before the log is read, because it produces the last three entries:
  // 13, then 4 for the drawing still open, then 2.
  s.session.shutdown();
  const std::string n = "korvane-minimodule.so:";
  EXPECT_EQ(messages(s.session.modules()),
            (std::vector<std::string>{n + "1", n + "3", n + "5", n + "3", n + "4", n + "13", n + "4", n + "2"}));
  // What the module printed follows the same order.
  const std::string &out = s.out;
  size_t at = 0;
  for (int code : {1, 3, 5, 3, 4, 13, 4, 2}) {
    const size_t found = out.find("minimodule: message " + std::to_string(code), at);
    ASSERT_NE(found, std::string::npos) << code;
    // Moving past the last hit makes the repeated codes 3 and 4 match separate lines of output,
    // not the same line twice.
    at = found + 1;
  }
}

TEST(Modules, ModuleCommandPromptsAndItsFunctionsAnswer) {
  // The word after MINIHELLO answers the command's own prompt. The two parenthesised lines call
  // LISP functions of the same module, the second in capitals to show that case does not matter.
  ScriptedSession s("MINIHELLO Ada\n(minihello)\n(MINIDOCS)\n");
  std::string error;
  ASSERT_NE(s.session.modules().load(minimodulePath(), &error), nullptr) << error;
  ASSERT_EQ(s.run(), host::RTNORM);
  EXPECT_NE(s.out.find("Your name: Ada"), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("Hello, Ada."), std::string::npos);
  EXPECT_NE(s.out.find("\"hello from the minimodule\""), std::string::npos);
  // Message 5 is printed between the echoed input and the result 1, which shows that this function
  // is answered through the module's entry point.
  EXPECT_NE(s.out.find("(MINIDOCS)\nminimodule: message 5\n1\n"), std::string::npos) << s.out;
}

TEST(Modules, UnloadingRemovesTheModulesCommandsAndFunctions) {
  ScriptedSession s("");
  std::string error;
  host::Module *m = s.session.modules().load(minimodulePath(), &error);
  ASSERT_NE(m, nullptr) << error;
  // Both names are checked before unloading, so that their absence afterwards can be put down to
  // the unload.
  ASSERT_NE(s.session.commands().lookup("MINIHELLO"), nullptr);
  ASSERT_TRUE(s.session.functions().defined("minihello"));
  EXPECT_TRUE(s.session.modules().unload(*m));
  EXPECT_EQ(s.session.commands().lookup("MINIHELLO"), nullptr);
  EXPECT_FALSE(s.session.functions().defined("minihello"));
  EXPECT_TRUE(s.session.modules().modules().empty());
}

TEST(Modules, RefusedModulesSayWhy) {
  const std::filesystem::path dir = apptest::scratch("refused");
  const std::string text = (dir / "notamodule.so").string();
  std::ofstream(text) << "not a shared library\n";
  ScriptedSession s("");
  struct Case {
    std::string path;
    std::string why;
  } cases[] = {
      {(dir / "missing.so").string(), "no such module file"},
      {text, "cannot load module"},
      // A shared library without the entry point.
      {"/lib/x86_64-linux-gnu/libm.so.6", "has no entry point acrxEntryPoint"},
      {"", "no such module file"},
  };
  for (const Case &c : cases) {
    // This library path exists only on some Linux layouts, so the case is skipped where the file
    // is absent.
    if (c.path.rfind("/lib/", 0) == 0 && !std::filesystem::exists(c.path)) continue;
    std::string error;
    EXPECT_EQ(s.session.modules().load(c.path, &error), nullptr) << c.path;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    // rfind with position 0 matches only at the very start, so the message has to begin with the
    // path.
    EXPECT_EQ(error.rfind(c.path, 0), 0u) << "the message names the file: " << error;
  }
  std::string error;
  ASSERT_NE(s.session.modules().load(minimodulePath(), &error), nullptr) << error;
  // The second load of the same file is refused and leaves the first in place. It sends no
  // messages either, which is why the log below still has two entries.
  EXPECT_EQ(s.session.modules().load(minimodulePath(), &error), nullptr);
  EXPECT_NE(error.find("already loaded"), std::string::npos);
  EXPECT_TRUE(s.session.modules().log().size() == 2u); // init and one load-drawing only
}

TEST(Modules, LinkedEntryPointsGetTheSameMessages) {
  // The entry point captures nothing, so it records into a static. Clearing it first keeps a
  // repeated run of the test from adding to the earlier run's messages.
  static std::vector<int> seen;
  seen.clear();
  ScriptedSession s("");
  // This second drawing is opened before the module is loaded, so the module hears of two drawings
  // at once on loading and of two again at the end.
  s.session.documents().newDocument();
  std::string error;
  host::Module *m = s.session.modules().loadLinked("linked", [](int msg, void *) {
    seen.push_back(msg);
    return 0;
  }, &error);
  ASSERT_NE(m, nullptr);
  // Not unlocked: an ordinary unload is refused; the session's end unloads it.
  EXPECT_FALSE(s.session.modules().unload(*m));
  s.session.shutdown();
  // The quit notice comes while both drawings are still open, and the module's own unload message
  // comes last, after each drawing has been unloaded.
  EXPECT_EQ(seen, (std::vector<int>{host::kInitAppMsg, host::kLoadDwgMsg, host::kLoadDwgMsg, host::kPreQuitMsg,
                                    host::kUnloadDwgMsg, host::kUnloadDwgMsg, host::kUnloadAppMsg}));
}
