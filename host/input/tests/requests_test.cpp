// Input requests answered from a script: the results, values and messages of
// each kind of request, flags and keywords, and that the end of the script
// cancels every kind of request.
#include "host/input/editor.h"
#include "host/script/script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

using host::Editor;
using host::Point3d;

// The editor works on the script for as long as it lives. Members are built in the order they are
// declared, so script has to stay above editor.
struct Session {
  explicit Session(std::string text) : script(std::move(text)), editor(script) {}
  host::ScriptSource script;
  Editor editor;
};

// Runs one request kind by name; the value comes back as text for the table.
int ask(Editor &e, const std::string &kind, std::string *value, const Point3d *base = nullptr) {
  // The kind must be one of the names handled below, since those branches are what fills the
  // buffer.
  char buf[128];
  int rc = host::RTERROR;
  if (kind == "point" || kind == "corner") {
    // The odd start value shows up in the table when a request returns without writing a point, as
    // after Enter or Esc.
    Point3d p{-99, -99, -99};
    // A corner has no form without a base, so base must not be null for this kind. The other kinds
    // pass the pointer on as it is or don't use it.
    rc = kind == "point" ? e.getPoint(base, "P: ", &p) : e.getCorner(*base, "C: ", &p);
    std::snprintf(buf, sizeof buf, "%g,%g,%g", p.x, p.y, p.z);
  } else if (kind == "dist" || kind == "angle" || kind == "real") {
    double d = -99;
    rc = kind == "dist"    ? e.getDist(base, "D: ", &d)
         : kind == "angle" ? e.getAngle(base, "A: ", &d)
                           : e.getReal("R: ", &d);
    // The table lists degrees. An untouched -99 would be converted as well, so an angle row can't
    // use it as the sign that nothing was written.
    if (kind == "angle") d = d * 180 / std::numbers::pi;
    std::snprintf(buf, sizeof buf, "%.6g", d);
  } else if (kind == "int") {
    int i = -99;
    rc = e.getInt("I: ", &i);
    std::snprintf(buf, sizeof buf, "%d", i);
  } else if (kind == "string" || kind == "line") {
    std::string s = "-99";
    rc = e.getString(kind == "line", "S: ", &s);
    std::snprintf(buf, sizeof buf, "%s", s.c_str());
  } else if (kind == "kword") {
    std::string s = "-99";
    rc = e.getKword("K: ", &s);
    std::snprintf(buf, sizeof buf, "%s", s.c_str());
  }
  // A keyword answer leaves its word with the editor, and getInput fetches it to replace the value
  // formatted above. The kword kind does not come through here, because it returns the word itself
  // with RTNORM.
  if (rc == host::RTKWORD) {
    std::string word;
    EXPECT_EQ(e.getInput(&word), host::RTNORM);
    std::snprintf(buf, sizeof buf, "kw:%s", word.c_str());
  }
  *value = buf;
  return rc;
}

struct Case {
  const char *kind;
  int bits;
  const char *keywords;
  const char *script;
  int status;
  const char *value; // "-99..." when nothing is written
};

TEST(HostRequests, AnswerTable) {
  using namespace host;
  // Some rows need working out. From the base 1,1 the point 4,5 is 5 away and 0,0 lies at 225
  // degrees. An angle of 360 counts as zero once normalized, so RSG_NOZERO refuses it and 45 is
  // taken. The quoted text is one token: "string" keeps only what comes before the space and drops
  // the rest, while "line" keeps it all.
  const Case cases[] = {
      // points: absolute, relative to the last point (1,1 below), polar
      {"point", 0, "", "3,4\n", RTNORM, "3,4,0"},
      {"point", 0, "", "3,4,5\n", RTNORM, "3,4,5"},
      {"point", 0, "", "@2,3\n", RTNORM, "3,4,0"},
      {"point", 0, "", "@2<90\n", RTNORM, "1,3,0"},
      {"point", 0, "", "\n", RTNONE, "-99,-99,-99"},
      {"point", RSG_NONULL, "", "\n5,5\n", RTNORM, "5,5,0"},
      {"point", 0, "", "nonsense 7,7\n", RTNORM, "7,7,0"},
      {"point", 0, "Undo Close", "c\n", RTKWORD, "kw:Close"},
      {"point", 0, "Undo Close", "UNDO\n", RTKWORD, "kw:Undo"},
      {"point", 0, "Ja Nein _ Yes No", "n\n", RTKWORD, "kw:No"},
      {"point", RSG_OTHER, "", "25\n", RTKWORD, "kw:25"},
      {"point", RSG_OTHER, "Undo", "u\n", RTKWORD, "kw:Undo"},
      {"point", 0, "", "~1,1 ~2,2 9,9\n", RTNORM, "9,9,0"},
      {"point", 0, "", "^C\n", RTCAN, "-99,-99,-99"},
      // distances and angles from a base point (1,1) or from two points
      {"dist", 0, "", "2.5\n", RTNORM, "2.5"},
      {"dist", 0, "", "4,5\n", RTNORM, "5"},
      {"dist", RSG_NOZERO, "", "0 3\n", RTNORM, "3"},
      {"dist", RSG_NONEG, "", "-1 3\n", RTNORM, "3"},
      {"dist", 0, "", "\n", RTNONE, "-99"},
      {"angle", 0, "", "90\n", RTNORM, "90"},
      {"angle", 0, "", "-90\n", RTNORM, "270"},
      {"angle", 0, "", "1,5\n", RTNORM, "90"},
      {"angle", 0, "", "0,0\n", RTNORM, "225"},
      {"angle", RSG_NOZERO, "", "360 45\n", RTNORM, "45"},
      // numbers
      {"real", 0, "", "1.5\n", RTNORM, "1.5"},
      {"real", 0, "", "x 2\n", RTNORM, "2"},
      {"real", RSG_NOZERO | RSG_NONEG, "", "0 -2 4\n", RTNORM, "4"},
      {"real", 0, "Measure", "m\n", RTKWORD, "kw:Measure"},
      {"real", RSG_OTHER, "", "abc\n", RTKWORD, "kw:abc"},
      {"int", 0, "", "42\n", RTNORM, "42"},
      {"int", 0, "", "40000 1.5 -7\n", RTNORM, "-7"},
      {"int", RSG_NONEG, "", "-1 0\n", RTNORM, "0"},
      {"int", 0, "", "\n", RTNONE, "-99"},
      // strings
      {"string", 0, "", "word\n", RTNORM, "word"},
      {"string", 0, "", "\n", RTNORM, ""},
      {"string", 0, "", "\"two words\"\n", RTNORM, "two"},
      {"line", 0, "", "\"two words\"\n", RTNORM, "two words"},
      // keywords
      {"kword", 0, "Yes No", "y\n", RTNORM, "Yes"},
      {"kword", 0, "Yes No", "maybe no\n", RTNORM, "No"},
      {"kword", 0, "Yes No", "\n", RTNONE, "-99"},
      {"kword", RSG_NONULL, "Yes No", "\nYES\n", RTNORM, "Yes"},
      {"kword", RSG_OTHER, "Yes No", "maybe\n", RTNORM, "maybe"},
  };
  for (const Case &c : cases) {
    Session s(c.script);
    // Relative answers start from here: @2,3 gives 3,4 and @2<90 gives 1,3.
    s.editor.setLastPoint({1, 1, 0});
    const Point3d base{1, 1, 0};
    const std::string kind = c.kind;
    // A distance gets the base only when its script holds a comma, that is, a point to measure
    // from it. Typed numbers are thus tried without a base, and 4,5 is not taken as the first of
    // two points. Angles get the base in each row.
    const bool withBase = kind == "dist" ? std::string(c.script).find(',') != std::string::npos : kind == "angle";
    ASSERT_EQ(s.editor.initGet(c.bits, c.keywords), RTNORM);
    std::string value;
    EXPECT_EQ(ask(s.editor, kind, &value, withBase ? &base : nullptr), c.status) << kind << " " << c.script;
    EXPECT_EQ(value, c.value) << kind << " " << c.script;
    // Nothing of the script is left over.
    EXPECT_EQ(s.script.nextToken(), std::nullopt) << kind << " " << c.script;
  }
}

TEST(HostRequests, EndOfScriptCancelsEveryKind) {
  const Point3d base{0, 0, 0};
  for (const char *kind : {"point", "corner", "dist", "angle", "real", "int", "string", "line", "kword"}) {
    // The second set matters for the end of the script: if it were taken for Enter, RSG_NONULL
    // would refuse it and the request would ask for ever.
    for (int bits : {0, host::RSG_NONULL | host::RSG_NOZERO | host::RSG_NONEG}) {
      // A bad answer first, so that the request asks again and meets the end.
      Session s("bad,answer\n");
      s.editor.initGet(bits, "Yes No");
      std::string value;
      const int rc = ask(s.editor, kind, &value, &base);
      if (std::string(kind) == "string" || std::string(kind) == "line") {
        EXPECT_EQ(rc, host::RTNORM) << kind; // any text is a string
        // The first call took "bad,answer" as its text, so it needs a second one to reach the end
        // of the script.
        EXPECT_EQ(ask(s.editor, kind, &value, &base), host::RTCAN) << kind;
      } else {
        EXPECT_EQ(rc, host::RTCAN) << kind << " bits " << bits;
      }
      EXPECT_NE(s.editor.transcript().find("*Cancel*"), std::string::npos) << kind;
    }
  }
}

TEST(HostRequests, FlagsAndKeywordsServeOneRequestOnly) {
  Session s("\n\n");
  s.editor.initGet(host::RSG_NONULL, "Yes");
  Point3d p;
  // Enter is refused, then the script ends.
  EXPECT_EQ(s.editor.getPoint(nullptr, "P: ", &p), host::RTCAN);
  Session t("\nyes\n");
  t.editor.initGet(host::RSG_NONULL, "Yes");
  EXPECT_EQ(t.editor.getPoint(nullptr, "P: ", &p), host::RTKWORD);
  // The next request has neither the flag nor the keyword.
  std::string word;
  EXPECT_EQ(t.editor.getString(false, "S: ", &word), host::RTCAN);
  Session u("\nyes\n");
  u.editor.initGet(host::RSG_NONULL, "Yes");
  // A null pointer is enough here, because a keyword answer has no number to store.
  EXPECT_EQ(u.editor.getReal("R: ", nullptr), host::RTKWORD);
  double d = 0;
  EXPECT_EQ(u.editor.getReal("R: ", &d), host::RTCAN);
}

TEST(HostRequests, UnreadableKeywordListIsAnError) {
  Session s("A\n");
  // The list has two local names and one global. The failed call leaves no keywords behind, so "A"
  // is refused and the request runs on to the end of the script.
  EXPECT_EQ(s.editor.initGet(0, "A B _ C"), host::RTERROR);
  std::string word;
  EXPECT_EQ(s.editor.getKword("K: ", &word), host::RTCAN); // "A" is no keyword now
  // No request ended with a keyword, so there is no word to fetch.
  EXPECT_EQ(s.editor.getInput(&word), host::RTERROR);
}

TEST(HostRequests, TranscriptShowsPromptsAnswersAndComplaints) {
  Session s("0 -3 2\n");
  s.editor.initGet(host::RSG_NOZERO | host::RSG_NONEG);
  std::string shown;
  // Set before anything is written, so the sink receives the same text as the transcript. The
  // lambda fills shown by reference, which therefore has to live as long as the sink is in use.
  s.editor.setOutputSink([&](std::string_view t) { shown += t; });
  double d = 0;
  s.editor.printf("\n%s %d:", "Step", 2);
  EXPECT_EQ(s.editor.getReal(" Size: ", &d), host::RTNORM);
  EXPECT_EQ(d, 2);
  // Each refused answer is echoed, followed by the message and the prompt once more. With both
  // flags set, 0 and -3 draw the same message.
  const char *want = "\nStep 2: Size: 0\nValue must be positive and nonzero.\n Size: -3\n"
                     "Value must be positive and nonzero.\n Size: 2\n";
  EXPECT_EQ(s.editor.transcript(), want);
  EXPECT_EQ(shown, want);
}

TEST(HostRequests, DistanceAndAngleWithoutBaseAskASecondPoint) {
  // Two points for each request: 1,1 to 4,5 is a distance of 5, and 0,0 to 0,2 points straight up,
  // a quarter turn.
  Session s("1,1 4,5 0,0 0,2\n");
  double d = 0, a = 0;
  EXPECT_EQ(s.editor.getDist(nullptr, "D: ", &d), host::RTNORM);
  EXPECT_DOUBLE_EQ(d, 5);
  EXPECT_EQ(s.editor.getAngle(nullptr, "A: ", &a), host::RTNORM);
  EXPECT_DOUBLE_EQ(a, std::numbers::pi / 2);
  EXPECT_NE(s.editor.transcript().find("Specify second point: "), std::string::npos);
  // Esc at the second point cancels the whole distance request, including the first point already
  // given, and 3 stays for the next one.
  Session t("1,1 ^C 3\n");
  EXPECT_EQ(t.editor.getDist(nullptr, "D: ", &d), host::RTCAN);
  EXPECT_EQ(t.editor.getReal("R: ", &d), host::RTNORM); // the script goes on after Esc
}

// Sequences the plug-in's composite inputs make, answered as a user would.
TEST(HostRequests, CompositeInputSequences) {
  using namespace host;
  // The space ends the answer 2,2, so the line break after it counts as an empty answer of its
  // own, the Enter for the second corner.
  Session s("2,2 \n"           // a window whose second corner is Enter
            "25 0 4\n"          // a box size typed: width as text, then a height
            "5,5 r 6,7 9,11\n"); // base point, then scale by reference corners
  Editor &e = s.editor;
  Point3d first, second;
  e.initGet(RSG_NONULL);
  ASSERT_EQ(e.getPoint(nullptr, "First corner: ", &first), RTNORM);
  e.initGet(0);
  EXPECT_EQ(e.getPoint(&first, "Other corner: ", &second), RTNONE);

  e.initGet(RSG_OTHER);
  // The text 25 is not a point, but RSG_OTHER accepts it and returns it like a keyword, to be read
  // with getInput and converted by the caller.
  EXPECT_EQ(e.getPoint(nullptr, "Width or corner: ", &first), RTKWORD);
  std::string text;
  ASSERT_EQ(e.getInput(&text), RTNORM);
  EXPECT_EQ(text, "25");
  double height = 0;
  // The script's 0 is refused under this flag, and the same request goes on to take 4.
  e.initGet(RSG_NOZERO);
  EXPECT_EQ(e.getReal("Height: ", &height), RTNORM);
  EXPECT_EQ(height, 4);

  Point3d base, c1, c2;
  e.initGet(RSG_NONULL | RSG_NOZERO | RSG_NONEG);
  ASSERT_EQ(e.getPoint(nullptr, "Base: ", &base), RTNORM);
  // The capital R makes "r" enough to choose Reference.
  e.initGet(RSG_NOZERO | RSG_NONEG, "Reference");
  EXPECT_EQ(e.getPoint(nullptr, "Factors: ", &c1), RTKWORD);
  ASSERT_EQ(e.getCorner(base, "First reference corner: ", &c1), RTNORM);
  ASSERT_EQ(e.getCorner(base, "Second reference corner: ", &c2), RTNORM);
  // Measured from 5,5 the corners are 1,2 and 4,6 away, so the factors are 4/1 in x and 6/2 in y.
  EXPECT_EQ((c2.x - base.x) / (c1.x - base.x), 4);
  EXPECT_EQ((c2.y - base.y) / (c1.y - base.y), 3);
}

TEST(HostRequests, Rsg2dMeasuresInThePlane) {
  const Point3d base{0, 0, 0};
  Session s("3,4,12 3,4,12\n");
  double d = 0;
  EXPECT_EQ(s.editor.getDist(&base, "D: ", &d), host::RTNORM);
  EXPECT_DOUBLE_EQ(d, 13);
  // Leaves z out of the next distance: 3,4,12 is 13 from the origin in space but 5 in the plane.
  s.editor.initGet(host::RSG_2D);
  EXPECT_EQ(s.editor.getDist(&base, "D: ", &d), host::RTNORM);
  EXPECT_DOUBLE_EQ(d, 5);
}

TEST(HostRequests, RelativePointsFollowTheLastPointOrTheBase) {
  // The first @1,1 starts from the point just entered, giving 3,4. The second starts from the base
  // 10,10, which takes precedence over the last point.
  Session s("2,3 @1,1 @1,1\n");
  Point3d p;
  ASSERT_EQ(s.editor.getPoint(nullptr, "P: ", &p), host::RTNORM);
  ASSERT_EQ(s.editor.getPoint(nullptr, "P: ", &p), host::RTNORM);
  EXPECT_EQ(p, (Point3d{3, 4, 0}));
  const Point3d base{10, 10, 0};
  ASSERT_EQ(s.editor.getPoint(&base, "P: ", &p), host::RTNORM);
  EXPECT_EQ(p, (Point3d{11, 11, 0}));
  // An answer becomes the last point even when it was given relative to a base.
  EXPECT_EQ(s.editor.lastPoint(), p);
}

TEST(HostRequests, TransparentCommandAnswersTheWaitingPrompt) {
  Session s("'SNAP\n");
  std::vector<std::string> ran;
  // The hook runs while getPoint is still waiting, and gets the name without its leading quote.
  s.editor.setTransparentHook([&](const std::string &name) {
    ran.push_back(name);
    // The command asks its own question, then types a point into the line.
    int n = 0;
    s.editor.getInt("inner: ", &n);
    // The text goes to the waiting prompt as if typed, so the outer request succeeds although the
    // script itself has ended.
    s.editor.injectInput("4.000000,5.000000");
    return host::RTNORM;
  });
  Point3d p;
  EXPECT_EQ(s.editor.getPoint(nullptr, "P: ", &p), host::RTNORM);
  EXPECT_EQ(p, (Point3d{4, 5, 0}));
  EXPECT_EQ(ran, std::vector<std::string>{"SNAP"});
  // The inner question met the end of the script; the prompt was shown again.
  EXPECT_EQ(s.editor.transcript(), "P: 'SNAP\ninner: *Cancel*\nP: 4.000000,5.000000\n");
}

TEST(HostRequests, TransparentCommandsDoNotNestOrSendThemselves) {
  // The first 'A runs the hook, where 'B is refused and 1,1 is used up by the inner question. The
  // outer prompt then meets the second 'A, whose injected 'A is refused too, and the script ends.
  Session s("'A 'B 1,1 'A\n");
  int runs = 0;
  s.editor.setTransparentHook([&](const std::string &) {
    // The counter also picks what the hook does on each run. Refused commands never reach the
    // hook, so it ends at 2.
    if (++runs == 1) {
      // Inside A, the script's 'B is refused and 1,1 answers A's question.
      host::Point3d q;
      EXPECT_EQ(s.editor.getPoint(nullptr, "A: ", &q), host::RTNORM);
    } else {
      s.editor.injectInput("'A"); // sends itself: refused
    }
    return host::RTNORM;
  });
  host::Point3d p;
  EXPECT_EQ(s.editor.getPoint(nullptr, "P: ", &p), host::RTCAN);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(s.editor.transcript(), "P: 'A\nA: 'B\n** B cannot be run transparently here **\nA: 1,1\n"
                                   "P: 'A\nP: 'A\n** A cannot be run transparently here **\nP: *Cancel*\n");
}

TEST(HostRequests, TransparentCommandWithoutHookIsUnknown) {
  // With no hook set, the name is reported as unknown and the request stays open, so 1,2 can still
  // answer it.
  Session s("'ZOOM 1,2\n");
  Point3d p;
  EXPECT_EQ(s.editor.getPoint(nullptr, "P: ", &p), host::RTNORM);
  EXPECT_NE(s.editor.transcript().find("Unknown command \"ZOOM\"."), std::string::npos);
}

TEST(HostRequests, CommandCallsGoThroughTheHook) {
  Session s("");
  // Without a hook there is nothing to pass the tokens to, so the call fails with RTERROR.
  EXPECT_EQ(s.editor.command({"_.REDRAW"}), host::RTERROR);
  std::vector<std::string> got;
  s.editor.setCommandHook([&](const std::vector<std::string> &t) {
    got = t;
    return host::RTNORM;
  });
  // The tokens arrive in order and unchanged, the empty one included, and the hook's status
  // becomes the result of command().
  EXPECT_EQ(s.editor.command({"_ERASE", "L", ""}), host::RTNORM);
  EXPECT_EQ(got, (std::vector<std::string>{"_ERASE", "L", ""}));
}

TEST(HostRequests, EchoCanBeTurnedOffForATerminal) {
  Session s("5\n");
  // The prompt is still recorded, but neither the answer nor its line break is, which suits a
  // terminal that shows typed keys itself.
  s.editor.setEchoAnswers(false);
  int n = 0;
  EXPECT_EQ(s.editor.getInt("N: ", &n), host::RTNORM);
  EXPECT_EQ(s.editor.transcript(), "N: ");
}

} // namespace
