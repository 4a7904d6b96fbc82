// The command stack: registration, the names a command answers to, groups
// removed, commands run from a script and from inside a command, and the
// editor reactor's events for each ending.
#include "host/app/tests/apptest.h"

#include "host/app/commands.h"
#include "host/input/editor.h"

#include <stdexcept>

using apptest::EventLog;
using apptest::ScriptedSession;
using host::CommandStack;

namespace {

// Drives scripted sessions through commands registered on their CommandStack and compares what the
// lookup, the drawing and an EventLog then show. Commands made here go into group T_ beside the
// host's own ACAD group, and the code a callback returns decides which ending is reported. The
// script feeds the outer commands, while editor().command() gives an inner command its own list of
// answers; a CIRCLE last in the script shows whether reading went on. A registered EventLog is
// taken off before it goes out of scope, since the session was declared earlier and outlives it.
int ok() { return host::RTNORM; }

} // namespace

TEST(CommandStack, RefusesDuplicatesAndEmptyNames) {
  ScriptedSession s("");
  CommandStack &cs = s.session.commands();
  EXPECT_TRUE(cs.addCommand("T_", "GONE", "WEG", host::ACRX_CMD_MODAL, ok));
  EXPECT_FALSE(cs.addCommand("T_", "GONE", "OTHER", host::ACRX_CMD_MODAL, ok));
  // Names are compared without regard to case, and the local name clashes on its own: weg is
  // refused although OTHER is new.
  EXPECT_FALSE(cs.addCommand("T_", "OTHER", "weg", host::ACRX_CMD_MODAL, ok));
  EXPECT_FALSE(cs.addCommand("T_", "", "X", host::ACRX_CMD_MODAL, ok));
  EXPECT_FALSE(cs.addCommand("", "X", "X", host::ACRX_CMD_MODAL, ok));
  // X was not taken by the calls above, so the missing function alone is the reason for this
  // refusal.
  EXPECT_FALSE(cs.addCommand("T_", "X", "X", host::ACRX_CMD_MODAL, nullptr));
  EXPECT_EQ(cs.groupCommands("T_").size(), 1u);
}

TEST(CommandStack, LookupByTheNamesAUserTypes) {
  ScriptedSession s("");
  CommandStack &cs = s.session.commands();
  ASSERT_TRUE(cs.addCommand("T_", "GONE", "WEG", host::ACRX_CMD_MODAL, ok));
  ASSERT_TRUE(cs.addCommand("T_", "RSNAP", "RFANG", host::ACRX_CMD_TRANSPARENT, ok));
  // A module's command of a host command's name stands in front of it.
  ASSERT_TRUE(cs.addCommand("T_", "LINE", "LINE", host::ACRX_CMD_MODAL, ok));
  // A plain name is matched against local names and one with _ against global names, so GONE finds
  // nothing but _GONE does. A dot prefers the host's command: .LINE gives ACAD's, while _.gone
  // still reaches the one in T_. A leading ' admits transparent commands, and inside a prompt it
  // is required: RFANG fails there and 'RFANG is found.
  struct Case {
    const char *typed;
    bool insidePrompt;
    const char *group;  // null: not found
    const char *global;
  } cases[] = {
      {"WEG", false, "T_", "GONE"},      {"weg", false, "T_", "GONE"},
      {"GONE", false, nullptr, nullptr}, {"_GONE", false, "T_", "GONE"},
      {"_.gone", false, "T_", "GONE"},   {"._GONE", false, "T_", "GONE"},
      {"_WEG", false, nullptr, nullptr}, {"'RFANG", false, "T_", "RSNAP"},
      {"'_RSNAP", false, "T_", "RSNAP"}, {"'WEG", false, nullptr, nullptr},
      {"RFANG", true, nullptr, nullptr}, {"'RFANG", true, "T_", "RSNAP"},
      {"'ZOOM", true, "ACAD", "ZOOM"},   {"'LINE", true, nullptr, nullptr},
      {"LINE", false, "T_", "LINE"},     {".LINE", false, "ACAD", "LINE"},
      {"_.LINE", false, "ACAD", "LINE"}, {"", false, nullptr, nullptr},
      {"_", false, nullptr, nullptr},    {"'", true, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    const host::Command *found = cs.lookup(c.typed, c.insidePrompt);
    SCOPED_TRACE(c.typed);
    if (c.group == nullptr) {
      EXPECT_EQ(found, nullptr);
    } else {
      // Stops the test here, since the next two checks read through the pointer.
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->group, c.group);
      EXPECT_EQ(found->globalName, c.global);
    }
  }
}

TEST(CommandStack, RemoveGroupTakesOnlyThatGroup) {
  ScriptedSession s("");
  CommandStack &cs = s.session.commands();
  ASSERT_TRUE(cs.addCommand("T_", "LINE", "LINE", host::ACRX_CMD_MODAL, ok));
  // The group is matched without regard to case, so t_ removes T_ and the next call finds nothing
  // left to remove.
  EXPECT_TRUE(cs.removeGroup("t_"));
  EXPECT_FALSE(cs.removeGroup("T_"));
  // With the module's LINE gone, the host's LINE behind it is found again.
  ASSERT_NE(cs.lookup("LINE"), nullptr);
  EXPECT_EQ(cs.lookup("LINE")->group, "ACAD");
}

TEST(CommandStack, EachEndingReachesTheEditorReactors) {
  ScriptedSession s("DONE\nCANCEL\nFAIL\nLATER\n");
  CommandStack &cs = s.session.commands();
  cs.addCommand("T_", "DONE", "DONE", host::ACRX_CMD_MODAL, ok);
  // A cancelled command does not stop the script: FAIL, on the next line, still starts.
  cs.addCommand("T_", "CANCEL", "CANCEL", host::ACRX_CMD_MODAL, [] { return host::RTCAN; });
  cs.addCommand("T_", "FAIL", "FAIL", host::ACRX_CMD_MODAL, [] { return host::RTERROR; });
  bool later = false;
  cs.addCommand("T_", "LATER", "LATER", host::ACRX_CMD_MODAL, [&] {
    later = true;
    return host::RTNORM;
  });
  EventLog log;
  s.session.addEditorReactor(&log);
  // A failed command stops the script: LATER does not run.
  EXPECT_EQ(s.run(), host::RTERROR);
  EXPECT_FALSE(later);
  EXPECT_EQ(log.events, (std::vector<std::string>{"commandWillStart DONE", "commandEnded DONE",
                                                  "commandWillStart CANCEL", "commandCancelled CANCEL",
                                                  "commandWillStart FAIL", "commandFailed FAIL"}));
  s.session.removeEditorReactor(&log);
}

TEST(CommandStack, AnUnknownCommandStopsTheScript) {
  ScriptedSession s("NOSUCH\nCIRCLE 0,0 1\n");
  EXPECT_EQ(s.run(), host::RTERROR);
  EXPECT_NE(s.out.find("Unknown command \"NOSUCH\""), std::string::npos);
  // The CIRCLE on the second script line would have left an entity here.
  EXPECT_TRUE(apptest::modelSpace(s.db()).empty());
}

TEST(CommandStack, ACommandRunsAHostCommandWithItsArguments) {
  // The inner LINE reads its list, not the script; the script's CIRCLE
  // still runs afterwards.
  ScriptedSession s("DRAWTWO\nCIRCLE 5,5 1\n");
  EventLog log;
  s.session.commands().addCommand("T_", "DRAWTWO", "DRAWTWO", host::ACRX_CMD_MODAL, [&] {
    // Three points give two lines, 0,0 to 10,0 and 10,0 to 10,10; the empty last answer ends LINE.
    return s.session.documents().curDocument()->editor().command({"_LINE", "0,0", "10,0", "10,10", ""});
  });
  s.session.addEditorReactor(&log);
  EXPECT_EQ(s.run(), host::RTNORM);
  const auto ents = apptest::modelSpace(s.db());
  ASSERT_EQ(ents.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<host::LineData>(ents[0]));
  EXPECT_TRUE(std::holds_alternative<host::LineData>(ents[1]));
  EXPECT_TRUE(std::holds_alternative<host::CircleData>(ents[2]));
  EXPECT_EQ(log.events, (std::vector<std::string>{"commandWillStart DRAWTWO", "commandWillStart LINE",
                                                  "commandEnded LINE", "commandEnded DRAWTWO",
                                                  "commandWillStart CIRCLE", "commandEnded CIRCLE"}));
  s.session.removeEditorReactor(&log);
}

TEST(CommandStack, AnInnerCommandWhoseArgumentsRunOutIsCancelled) {
  ScriptedSession s("SHORT\nCIRCLE 5,5 1\n");
  int inner = 0;
  s.session.commands().addCommand("T_", "SHORT", "SHORT", host::ACRX_CMD_MODAL, [&] {
    // The list gives a centre and no radius. CIRCLE is cancelled where the list ends instead of
    // taking the script's next line as the radius.
    inner = s.session.documents().curDocument()->editor().command({"_CIRCLE", "0,0"});
    return host::RTNORM;
  });
  EXPECT_EQ(s.run(), host::RTNORM);
  EXPECT_EQ(inner, host::RTCAN);
  const auto ents = apptest::modelSpace(s.db());
  ASSERT_EQ(ents.size(), 1u);
  EXPECT_EQ(std::get<host::CircleData>(ents[0]).center, (host::Point3d{5, 5, 0}));
}

TEST(CommandStack, AnInnerCommandThatThrowsLeavesTheScriptReadingOn) {
  ScriptedSession s("OUTER\nCIRCLE 5,5 1\n");
  bool caught = false;
  // The return type is spelled out because a body that just throws would deduce void.
  s.session.commands().addCommand("T_", "THROWS", "THROWS", host::ACRX_CMD_MODAL, []() -> int {
    throw std::runtime_error("inner");
  });
  s.session.commands().addCommand("T_", "OUTER", "OUTER", host::ACRX_CMD_MODAL, [&] {
    try {
      s.session.documents().curDocument()->editor().command({"_THROWS", "unread"});
    } catch (const std::runtime_error &) {
      caught = true;
    }
    // The exception leaves "unread" behind. The nested list must be gone all the same, or the
    // script's CIRCLE would not be the next thing read.
    EXPECT_FALSE(s.session.answers().nested()) << "the inner list outlived its command";
    return host::RTNORM;
  });
  s.run();
  EXPECT_TRUE(caught);
  const auto ents = apptest::modelSpace(s.db());
  ASSERT_EQ(ents.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<host::CircleData>(ents[0]));
}

TEST(CommandStack, ATransparentCommandRunsInsideAPrompt) {
  // 'ZOOM E is dealt with between LINE's two points, and 10,0 then goes to LINE. The blank ends
  // that answer, and the line end serves as the empty one that finishes the command.
  ScriptedSession s("LINE 0,0 'ZOOM E 10,0 \n");
  EXPECT_EQ(s.run(), host::RTNORM);
  const auto ents = apptest::modelSpace(s.db());
  ASSERT_EQ(ents.size(), 1u);
  EXPECT_EQ(std::get<host::LineData>(ents[0]).end, (host::Point3d{10, 0, 0}));
  EXPECT_NE(s.out.find(">>ZOOM"), std::string::npos);
}
