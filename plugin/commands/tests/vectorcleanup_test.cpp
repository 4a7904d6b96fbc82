// The vector clean-up commands on drawings of hand-worked geometry: what
// GVSKEW, GCALIKE, GCONCEN, GCELEV, GJOIN, GRELIMIT and GRAHEAD leave in the
// drawing, the drawing unchanged when a command is cancelled at any prompt,
// and U taking each back.
#include <cmath>
#include <numbers>
#include <sstream>

#include <gtest/gtest.h>

#include "host/app/facade.h"
#include "host/db/block.h"
#include "host/input/editor.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "plugin/shell/tests/shellsession.h"

using host::ArcData;
using host::CircleData;
using host::EntityData;
using host::LineData;
using host::Point3d;

namespace {

using Drawing = std::vector<EntityData>;

Drawing modelSpace(host::Database &db) {
  Drawing out;
  auto block = db.open<host::BlockRecord>(db.modelSpaceId(), host::OpenMode::ForRead);
  for (host::ObjectId id : block->entities()) {
    auto ent = db.open<host::Entity>(id, host::OpenMode::ForRead);
    if (ent) out.push_back(ent->data());
  }
  return out;
}

void add(host::Database &db, const EntityData &data) {
  host::ObjectId id;
  ASSERT_EQ(db.appendEntity(std::make_unique<host::Entity>(data), db.modelSpaceId(), &id), host::Es::Ok);
}

// A line of the length and direction (degrees) starting at (x, y).
LineData ray(double x, double y, double degrees, double length = 10) {
  const double a = degrees * std::numbers::pi / 180;
  return {{x, y, 0}, {x + length * std::cos(a), y + length * std::sin(a), 0}};
}

// The line turned about its middle onto the direction (degrees).
LineData turned(const LineData &l, double degrees) {
  const double a = degrees * std::numbers::pi / 180;
  const double half = (l.end - l.start).length() / 2;
  const Point3d m{(l.start.x + l.end.x) / 2, (l.start.y + l.end.y) / 2, 0};
  return {{m.x - half * std::cos(a), m.y - half * std::sin(a), 0}, {m.x + half * std::cos(a), m.y + half * std::sin(a), 0}};
}

void expectNear(Point3d a, Point3d b, const char *what) {
  EXPECT_NEAR(a.x, b.x, 1e-9) << what;
  EXPECT_NEAR(a.y, b.y, 1e-9) << what;
  EXPECT_NEAR(a.z, b.z, 1e-9) << what;
}

void expectSame(const EntityData &got, const EntityData &want) {
  ASSERT_EQ(got.index(), want.index());
  if (const auto *l = std::get_if<LineData>(&want)) {
    expectNear(std::get<LineData>(got).start, l->start, "start");
    expectNear(std::get<LineData>(got).end, l->end, "end");
  } else if (const auto *c = std::get_if<CircleData>(&want)) {
    expectNear(std::get<CircleData>(got).center, c->center, "centre");
    EXPECT_NEAR(std::get<CircleData>(got).radius, c->radius, 1e-9);
  } else if (const auto *a = std::get_if<ArcData>(&want)) {
    expectNear(std::get<ArcData>(got).center, a->center, "centre");
    EXPECT_NEAR(std::get<ArcData>(got).radius, a->radius, 1e-9);
  } else {
    EXPECT_TRUE(got == want);
  }
}

void expectDrawing(const Drawing &got, const Drawing &want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    expectSame(got[i], want[i]);
  }
}

// A session whose drawing holds before when the script starts.
struct Scripted {
  Scripted(const Drawing &before, const std::string &script) : s(script) {
    for (const EntityData &e : before) add(db(), e);
  }
  host::Database &db() { return s.session.documents().curDocument()->database(); }
  Drawing go() {
    s.session.runScript();
    return modelSpace(db());
  }
  shelltest::PluginSession s;
};

// The script's lines, one answer each.
std::vector<std::string> lines(const std::string &script) {
  std::vector<std::string> out;
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

struct CommandCase {
  const char *name;
  Drawing before;
  std::string script; // the whole command, ending where the command has done its work
  Drawing after;
  int finishedBeforeLast = 0; // answers at the end that come after the work is done
};

host::LwPolylineData contour(double x) {
  host::LwPolylineData p;
  p.vertices = {{x, 0}, {x + 1, 3}, {x + 2, 0}};
  return p;
}

host::Polyline2dData heavyContour(double x) {
  host::Polyline2dData p;
  p.vertices = {{{x, 0, 0}}, {{x + 1, 3, 0}}, {{x + 2, 0, 0}}};
  return p;
}

template <class T> T elevated(T p, double z) {
  p.elevation = z;
  return p;
}

host::SolidData solid(double x, bool triangle) {
  return {{{{x, 0, 0}, {x + 2, 0, 0}, {x, 2, 0}, {triangle ? x : x + 2, 2, 0}}}};
}

const double kS3 = std::sqrt(3.0);

std::vector<CommandCase> cases() {
  const LineData a15 = ray(0, 0, 1.5), a88 = ray(0, 20, 88), a885 = ray(20, 20, 88.5), a359 = ray(40, 0, 359),
                 a90 = ray(60, 0, 90), a45 = ray(80, 0, 45);
  return {
      // Tolerance 2: 1.5 goes to 0, 88 stays (not above 90 - 2), 88.5 goes
      // to 90, 359 to 360, 90 and 45 stay. 0.5 and 11 are asked again.
      {"GVSKEW",
       {a15, a88, a885, a359, a90, a45},
       "GVSKEW\nALL\n\n0.5\n11\n2\n",
       {turned(a15, 0), a88, turned(a885, 90), turned(a359, 360), a90, a45}},
      // Radius asked first (R), then the diameter keyword: 10 gives radius
      // 5 to the selection and to the reference arc.
      {"GCALIKE arc reference",
       {CircleData{{0, 0, 0}, 2}, CircleData{{10, 0, 0}, 3}, ArcData{{20, 0, 0}, 4, 0, std::numbers::pi},
        LineData{{0, 20, 0}, {5, 20, 0}}},
       "GCALIKE\nALL\n\n20,4\nR\nD\n10\n",
       {CircleData{{0, 0, 0}, 5}, CircleData{{10, 0, 0}, 5}, ArcData{{20, 0, 0}, 5, 0, std::numbers::pi},
        LineData{{0, 20, 0}, {5, 20, 0}}}},
      // Now in diameter mode: R asks the radius. The reference circle is
      // drawn again (last) with the radius.
      {"GCALIKE circle reference",
       {CircleData{{0, 0, 0}, 2}, CircleData{{10, 0, 0}, 3}},
       "GCALIKE\nALL\n\n0,2\nR\n1.5\n",
       {CircleData{{10, 0, 0}, 1.5}, CircleData{{0, 0, 0}, 1.5}}},
      {"GCONCEN entity",
       {CircleData{{0, 0, 0}, 2}, ArcData{{10, 0, 0}, 3, 0, 1}, CircleData{{30, 5, 0}, 1}},
       "GCONCEN\n2,0\n13,0\n\n31,5\n",
       {CircleData{{30, 5, 0}, 2}, ArcData{{30, 5, 0}, 3, 0, 1}, CircleData{{30, 5, 0}, 1}}},
      {"GCONCEN point",
       {CircleData{{0, 0, 0}, 2}, ArcData{{10, 0, 0}, 3, 0, 1}},
       "GCONCEN\nALL\n\nPoint\n7,8\n",
       {CircleData{{7, 8, 0}, 2}, ArcData{{7, 8, 0}, 3, 0, 1}}},
      // Base 100, interval 0 (5 used): the line picked between changes
      // nothing and does not advance the elevation.
      {"GCELEV",
       {contour(0), LineData{{10, 0, 0}, {10, 5, 0}}, contour(20), heavyContour(40)},
       "GCELEV\n!tile b_elev 100 2\n!tile c_int 0 2\n!accept\n1,1\n10,2\n21,1\n41,1\nDone\n",
       {elevated(contour(0), 100), LineData{{10, 0, 0}, {10, 5, 0}}, elevated(contour(20), 105),
        elevated(heavyContour(40), 110)}},
      // Three collinear pieces picked middle first: one line between the
      // outer ends; the pieces go.
      {"GJOIN",
       {LineData{{0, 0, 0}, {10, 0, 0}}, LineData{{10, 0, 0}, {20, 0, 0}}, LineData{{20, 0, 0}, {30, 0, 0}},
        CircleData{{15, 10, 0}, 2}},
       "GJOIN\n15,0\n5,0\n15,0\n15,12\n25,0\n\n",
       {CircleData{{15, 10, 0}, 2}, LineData{{0, 0, 0}, {30, 0, 0}}}},
      // Trim below a line, extend up to it, corner on an end of it, and trim
      // inside a circle; the end of the script ends the command.
      {"GRELIMIT trim",
       {LineData{{0, 0, 0}, {10, 0, 0}}, LineData{{5, -4, 0}, {5, 4, 0}}},
       "GRELIMIT\n5,-3\n2,0\n\n",
       {LineData{{0, 0, 0}, {10, 0, 0}}, LineData{{5, 0, 0}, {5, 4, 0}}},
       1},
      {"GRELIMIT extend",
       {LineData{{0, 0, 0}, {10, 0, 0}}, LineData{{5, 2, 0}, {5, 6, 0}}},
       "GRELIMIT\n5,3\n2,0\n\n",
       {LineData{{0, 0, 0}, {10, 0, 0}}, LineData{{5, 0, 0}, {5, 6, 0}}},
       1},
      {"GRELIMIT corner",
       {LineData{{0, 0, 0}, {10, 0, 0}}, LineData{{5, -3, 0}, {5, -1, 0}}},
       "GRELIMIT\n5,-2\n0,0\n\n",
       {LineData{{0, 0, 0}, {5, 0, 0}}, LineData{{5, -3, 0}, {5, 0, 0}}},
       1},
      {"GRELIMIT arc",
       {ArcData{{20, 0, 0}, 2, 0, std::numbers::pi}, LineData{{21, 3, 0}, {21, 5, 0}}},
       "GRELIMIT\n21,3.5\n18,0\n\n",
       {ArcData{{20, 0, 0}, 2, 0, std::numbers::pi}, LineData{{21, kS3, 0}, {21, 5, 0}}},
       1},
      {"GRAHEAD all",
       {solid(0, true), solid(10, false), solid(20, true), LineData{{0, 5, 0}, {1, 5, 0}}},
       "GRAHEAD\nALL\n",
       {solid(10, false), LineData{{0, 5, 0}, {1, 5, 0}}}},
      {"GRAHEAD select",
       {solid(0, true), solid(10, false), solid(20, true)},
       "GRAHEAD\n\nW\n-1,-1\n15,5\n\n",
       {solid(10, false), solid(20, true)}},
  };
}

} // namespace

TEST(VectorCleanup, CommandsGiveTheWorkedGeometryAndUndoTakesThemBack) {
  for (const CommandCase &c : cases()) {
    SCOPED_TRACE(c.name);
    {
      Scripted r(c.before, c.script);
      const Drawing got = r.go();
      expectDrawing(got, c.after);
      if (HasFailure()) {
        ADD_FAILURE() << r.s.out;
        return;
      }
    }
    Scripted undo(c.before, c.script + "U\n");
    expectDrawing(undo.go(), c.before);
  }
}

// The script cut short before each of its answers: the end of the script
// cancels the prompt waiting, and the drawing is as it was.
TEST(VectorCleanup, ACancelAtEveryPromptLeavesTheDrawingAsItWas) {
  for (const CommandCase &c : cases()) {
    const std::vector<std::string> answers = lines(c.script);
    for (size_t n = 1; n + c.finishedBeforeLast < answers.size(); ++n) {
      std::string cut;
      for (size_t i = 0; i < n; ++i) cut += answers[i] + "\n";
      SCOPED_TRACE(std::string(c.name) + " cut after " + std::to_string(n));
      Scripted r(c.before, cut);
      expectDrawing(r.go(), c.before);
    }
  }
}

TEST(VectorCleanup, JoinAsksAgainForTooFewLinesTheFirstLineTwiceAndOtherKinds) {
  Scripted r({LineData{{0, 0, 0}, {10, 0, 0}}, CircleData{{5, 10, 0}, 2}}, "GJOIN\n5,10\n5,0\n\n5,0\n5,12\n");
  const Drawing got = r.go();
  EXPECT_EQ(got.size(), 2u);
  const std::string out = r.s.session.transcript();
  size_t again = 0;
  for (size_t at = out.find("Pick another line."); at != std::string::npos; at = out.find("Pick another line.", at + 1))
    ++again;
  EXPECT_EQ(again, 2u) << out;
  EXPECT_NE(out.find("That is not a line."), std::string::npos) << out;
}

TEST(VectorCleanup, CornerRestoresTheFilletRadiusAndCommandsRestoreTheirVariables) {
  Scripted r({LineData{{0, 0, 0}, {10, 0, 0}}, LineData{{5, -3, 0}, {5, -1, 0}}}, "GRELIMIT\n5,-2\n0,0\n\n");
  resbuf v{};
  v.restype = host::RTREAL;
  v.resval.rreal = 2.5;
  ASSERT_EQ(acedSetVar("FILLETRAD", &v), host::RTNORM);
  v.restype = host::RTSHORT;
  v.resval.rint = 37;
  ASSERT_EQ(acedSetVar("OSMODE", &v), host::RTNORM);
  v.resval.rint = 1;
  ASSERT_EQ(acedSetVar("CMDECHO", &v), host::RTNORM);
  r.go();
  resbuf got{};
  ASSERT_EQ(acedGetVar("FILLETRAD", &got), host::RTNORM);
  EXPECT_EQ(got.resval.rreal, 2.5);
  ASSERT_EQ(acedGetVar("OSMODE", &got), host::RTNORM);
  EXPECT_EQ(got.resval.rint, 37);
  ASSERT_EQ(acedGetVar("CMDECHO", &got), host::RTNORM);
  EXPECT_EQ(got.resval.rint, 1);
  expectDrawing(modelSpace(r.db()), {LineData{{0, 0, 0}, {5, 0, 0}}, LineData{{5, -3, 0}, {5, 0, 0}}});
}

TEST(VectorCleanup, PromptEchoComesBackAsTheUserHadIt) {
  Scripted r({LineData{{0, 0, 0}, {10, 0.1, 0}}}, "GVSKEW\nALL\n\n\n");
  resbuf v{};
  v.restype = host::RTSHORT;
  v.resval.rint = 0;
  ASSERT_EQ(acedSetVar("CMDECHO", &v), host::RTNORM);
  r.go();
  resbuf got{};
  ASSERT_EQ(acedGetVar("CMDECHO", &got), host::RTNORM);
  EXPECT_EQ(got.resval.rint, 0);
}

TEST(VectorCleanup, NoArrowheadsIsSaid) {
  Scripted r({solid(10, false)}, "GRAHEAD\nALL\n");
  EXPECT_EQ(r.go().size(), 1u);
  EXPECT_NE(r.s.session.transcript().find("No arrowheads found."), std::string::npos) << r.s.out;
}

// A set chosen before the command is its selection: only that line turns,
// and no selection is asked.
TEST(VectorCleanup, StraightenTakesThePickFirstSet) {
  const LineData a = ray(0, 0, 1.5), b = ray(0, 20, 1.5);
  Scripted r({a, b}, "GVSKEW\n2\n");
  host::Database &db = r.db();
  auto block = db.open<host::BlockRecord>(db.modelSpaceId(), host::OpenMode::ForRead);
  host::SelectionSet chosen;
  chosen.add(block->entities().back());
  block.close();
  r.s.session.documents().curDocument()->editor().selectionSets().setImplied(chosen);
  expectDrawing(r.go(), {a, turned(b, 0)});
}
