// Picking and selection sets over a small stand-in drawing of points: each
// entity is one point, found within the aperture or inside a box.
#include "host/input/editor.h"
#include "host/script/script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using host::ObjectId;
using host::Point3d;

// Drives an editor's entity picks and selection sets from scripted answers and checks status
// codes, chosen ids and the transcript. A provider over an ordered map of points takes the
// drawing's place: a pick returns the lowest id inside a square aperture, and a box also takes
// points on its edges. The fixture joins script, editor and provider, and the expected ids refer
// to its four points. Requests consume the script in call order, so adding or removing one shifts
// the answers of those after it.
struct Dots : host::SelectionProvider {
  std::map<std::uint64_t, Point3d> at; // id -> where
  ObjectId entityAt(Point3d p, double aperture) override {
    for (const auto &[id, q] : at)
      if (std::abs(q.x - p.x) <= aperture && std::abs(q.y - p.y) <= aperture) return ObjectId{id};
    return {};
  }
  // *out is written only on a hit. Container 99 is an id no point has, so a test can tell the
  // container list from the picked entity.
  bool nestedEntityAt(Point3d p, double aperture, host::NestedPick *out) override {
    const ObjectId id = entityAt(p, aperture);
    if (!id) return false;
    out->entity = id;
    out->pickPoint = p;
    out->containers = {ObjectId{99}};
    return true;
  }
  // The corners may come in either order. The flag is ignored because a point is either in the box
  // or out of it and cannot cross its edge.
  std::vector<ObjectId> entitiesInBox(Point3d a, Point3d b, bool) override {
    std::vector<ObjectId> r;
    for (const auto &[id, q] : at)
      if (q.x >= std::min(a.x, b.x) && q.x <= std::max(a.x, b.x) && q.y >= std::min(a.y, b.y) &&
          q.y <= std::max(a.y, b.y))
        r.push_back(ObjectId{id});
    return r;
  }
  std::vector<ObjectId> allEntities() override { return entitiesInBox({-1e9, -1e9, 0}, {1e9, 1e9, 0}, false); }
  // The map is ordered by id, so the highest id counts as last; the empty case must come first
  // because rbegin() then has no element to read.
  ObjectId lastEntity() override { return at.empty() ? ObjectId{} : ObjectId{at.rbegin()->first}; }
  // Entity 3 is on layer WALLS, the others on layer 0; colour = id.
  host::GroupList entityGroups(ObjectId id) override {
    return {host::Group(-1, id), host::Group(0, "POINT"), host::Group(8, id.value == 3 ? "WALLS" : "0"),
            host::Group(62, static_cast<int>(id.value))};
  }
};

// Members are initialised in declaration order, so script has to stand before the editor built on
// it. The provider is handed over in the body, when dots exists.
struct Fixture {
  explicit Fixture(std::string text) : script(std::move(text)), editor(script) {
    dots.at = {{1, {0, 0, 0}}, {2, {5, 0, 0}}, {3, {5, 5, 0}}, {4, {20, 20, 0}}};
    editor.setSelectionProvider(&dots);
    editor.setPickAperture(0.5);
  }
  host::ScriptSource script;
  host::Editor editor;
  Dots dots;
};

std::vector<std::uint64_t> values(const std::vector<ObjectId> &ids) {
  std::vector<std::uint64_t> r;
  for (ObjectId id : ids) r.push_back(id.value);
  return r;
}

std::vector<std::uint64_t> values(const host::SelectionSet &set) { return values(set.ids()); }

TEST(HostSelection, EntSelPicksWithinTheAperture) {
  // The space ends the answer 9,9, which leaves the newline as an empty answer of its own. The
  // four calls thus get a hit (5.3,0.2 is 0.3 and 0.2 from entity 2, within 0.5), a miss, Enter
  // and the end of the script.
  Fixture f("5.3,0.2 9,9 \n");
  ObjectId id;
  Point3d p;
  EXPECT_EQ(f.editor.entSel("", &id, &p), host::RTNORM);
  EXPECT_EQ(id.value, 2u);
  EXPECT_EQ(p, (Point3d{5.3, 0.2, 0}));
  EXPECT_EQ(f.editor.entSel("", &id, &p), host::RTERROR); // nothing there
  EXPECT_EQ(f.editor.entSel("", &id, &p), host::RTERROR); // Enter
  EXPECT_EQ(f.editor.entSel("", &id, &p), host::RTCAN);   // end of script
}

TEST(HostSelection, EntSelTakesTheKeywordsOfInitGet) {
  // The answer "c" matches the capital of Centre. The pick reports only RTKWORD; the whole keyword
  // is fetched afterwards with getInput.
  Fixture f("c\n");
  f.editor.initGet(0, "Centre eXit");
  ObjectId id;
  EXPECT_EQ(f.editor.entSel("Pick or [Centre/eXit]: ", &id, nullptr), host::RTKWORD);
  std::string word;
  EXPECT_EQ(f.editor.getInput(&word), host::RTNORM);
  EXPECT_EQ(word, "Centre");
}

TEST(HostSelection, NestedPickAtAGivenPointAsksNothing) {
  // The script is empty, so a request for input would find no answer; the point passed in has to
  // be enough.
  Fixture f("");
  host::NestedPick pick;
  const Point3d at{5, 5, 0};
  EXPECT_EQ(f.editor.nEntSelP("", &pick, &at), host::RTNORM);
  EXPECT_EQ(pick.entity.value, 3u);
  EXPECT_EQ(values(pick.containers), std::vector<std::uint64_t>{99});
  EXPECT_EQ(f.editor.transcript(), "");
}

// In each script the first newline ends the last answer and the blank line is the Enter that
// finishes the selection. The box from -1,-1 to 6,1 holds (0,0) and (5,0) but not (5,5), hence {1,
// 2}. Unknown words are passed over, while a cancel or an early end of the script leaves the set
// empty even though entity 1 was already picked.
TEST(HostSelection, InteractiveSelectionTable) {
  struct Case {
    const char *script;
    int status;
    std::vector<std::uint64_t> ids;
  } cases[] = {
      {"0,0 5,5\n\n", host::RTNORM, {1, 3}},
      {"W -1,-1 6,1\n\n", host::RTNORM, {1, 2}},
      {"-1,-1 6,6\n\n", host::RTNORM, {1, 2, 3}}, // empty space starts a box
      {"ALL R 0,0\n\n", host::RTNORM, {2, 3, 4}},
      {"L\n\n", host::RTNORM, {4}},
      {"nonsense 0,0\n\n", host::RTNORM, {1}},
      {"\n", host::RTERROR, {}},
      {"0,0 ^C\n", host::RTCAN, {}},
      {"0,0\n", host::RTCAN, {}}, // the script ends before Enter
  };
  for (const Case &c : cases) {
    Fixture f(c.script);
    host::SelectionSet set;
    EXPECT_EQ(f.editor.ssGet("", nullptr, nullptr, nullptr, &set), c.status) << c.script;
    EXPECT_EQ(values(set), c.ids) << c.script;
  }
}

TEST(HostSelection, ProgramModesAndFilters) {
  Fixture f("");
  host::SelectionSet set;
  EXPECT_EQ(f.editor.ssGet("X", nullptr, nullptr, nullptr, &set), host::RTNORM);
  EXPECT_EQ(values(set), (std::vector<std::uint64_t>{1, 2, 3, 4}));
  // The lower-case pattern has to match layer WALLS, so the comparison ignores case. The result
  // also becomes the previous set that mode P returns below.
  const host::GroupList walls = {host::Group(8, "wall*")};
  EXPECT_EQ(f.editor.ssGet("_X", nullptr, nullptr, &walls, &set), host::RTNORM);
  EXPECT_EQ(values(set), std::vector<std::uint64_t>{3});
  EXPECT_EQ(values(f.editor.selectionSets().previous()), std::vector<std::uint64_t>{3});
  EXPECT_EQ(f.editor.ssGet("P", nullptr, nullptr, nullptr, &set), host::RTNORM);
  EXPECT_EQ(values(set), std::vector<std::uint64_t>{3});
  // Conditions in a filter list must normally all hold; the -4 groups make these two alternatives.
  // Colour equals id here, so entities 2 and 4 remain.
  const host::GroupList colour2or4 = {host::Group(-4, "<OR"), host::Group(62, 2), host::Group(62, 4),
                                     host::Group(-4, "OR>")};
  EXPECT_EQ(f.editor.ssGet("X", nullptr, nullptr, &colour2or4, &set), host::RTNORM);
  EXPECT_EQ(values(set), (std::vector<std::uint64_t>{2, 4}));
  // Implied set: empty until a command gives one.
  EXPECT_EQ(f.editor.ssGet("_I", nullptr, nullptr, nullptr, &set), host::RTERROR);
  host::SelectionSet picked;
  picked.add(ObjectId{2});
  picked.add(ObjectId{4});
  f.editor.selectionSets().setImplied(picked);
  EXPECT_EQ(f.editor.ssGet("I", nullptr, nullptr, nullptr, &set), host::RTNORM);
  EXPECT_EQ(values(set), (std::vector<std::uint64_t>{2, 4}));
  // Of the four points only (5,0) and (5,5) lie between x 4 and 6 and y -1 and 6. The next call
  // lacks its second corner and the one after names an unknown mode; both are errors.
  const Point3d a{4, -1, 0}, b{6, 6, 0};
  EXPECT_EQ(f.editor.ssGet("C", &a, &b, nullptr, &set), host::RTNORM);
  EXPECT_EQ(values(set), (std::vector<std::uint64_t>{2, 3}));
  EXPECT_EQ(f.editor.ssGet("W", &a, nullptr, nullptr, &set), host::RTERROR);
  EXPECT_EQ(f.editor.ssGet("Q", nullptr, nullptr, nullptr, &set), host::RTERROR);
  // A valid filter that matches nothing gives RTERROR, not an empty set with RTNORM.
  const host::GroupList none = {host::Group(8, "ROOF")};
  EXPECT_EQ(f.editor.ssGet("X", nullptr, nullptr, &none, &set), host::RTERROR);
  // A filter that does not parse is refused before anything is asked.
  const host::GroupList broken = {host::Group(-4, "<OR"), host::Group(62, 2)};
  EXPECT_EQ(f.editor.ssGet("", nullptr, nullptr, &broken, &set), host::RTERROR);
  EXPECT_NE(f.editor.transcript().find("Invalid selection filter: "), std::string::npos);
  EXPECT_EQ(f.editor.transcript().find("Select objects"), std::string::npos);
}

TEST(HostSelection, InteractiveSelectionKeepsToTheFilter) {
  // ALL offers four entities, but the count in the message is taken after filtering, so it says 1
  // found.
  Fixture f("ALL\n\n");
  const host::GroupList walls = {host::Group(8, "WALLS")};
  host::SelectionSet set;
  EXPECT_EQ(f.editor.ssGet("", nullptr, nullptr, &walls, &set), host::RTNORM);
  EXPECT_EQ(values(set), std::vector<std::uint64_t>{3});
  EXPECT_NE(f.editor.transcript().find("1 found, 1 total"), std::string::npos);
}

TEST(HostSelection, ReactorsHearOfThePickNotOfItsPointRequests) {
  struct Recorder : host::InputContextReactor {
    std::vector<std::string> events;
    void beginGetPoint(const Point3d *, int, const std::string &) override { events.push_back("beginGetPoint"); }
    void beginGetCorner(const Point3d &, int, const std::string &) override { events.push_back("beginGetCorner"); }
    void beginEntsel() override { events.push_back("beginEntsel"); }
    void endEntsel(int status) override { events.push_back("endEntsel " + std::to_string(status)); }
    void beginNentsel() override { events.push_back("beginNentsel"); }
    void endNentsel(int status) override { events.push_back("endNentsel " + std::to_string(status)); }
    void beginSSGet() override { events.push_back("beginSSGet"); }
    void endSSGet(int status) override { events.push_back("endSSGet " + std::to_string(status)); }
  } rec;
  // entSel takes 0,0 and nEntSelP takes 5,5. The window starts at -1,-1, then 'T runs the hook,
  // whose getPoint uses up 9,9, and 6,6 closes the window around entities 1 to 3.
  Fixture f("0,0 5,5 W -1,-1 'T 9,9 6,6\n\n");
  f.editor.inputPointManager().addInputContextReactor(&rec);
  f.editor.setTransparentHook([&](const std::string &) {
    Point3d p;
    return f.editor.getPoint(nullptr, "", &p); // a command's own request is heard
  });
  ObjectId id;
  host::NestedPick pick;
  host::SelectionSet set;
  EXPECT_EQ(f.editor.entSel("", &id, nullptr), host::RTNORM);
  EXPECT_EQ(f.editor.nEntSelP("", &pick), host::RTNORM);
  EXPECT_EQ(f.editor.ssGet("", nullptr, nullptr, nullptr, &set), host::RTNORM);
  EXPECT_EQ(values(set), (std::vector<std::uint64_t>{1, 2, 3}));
  // The single beginGetPoint comes from the hook; the window's own two corner requests must add no
  // event. 5100 is RTNORM as a number.
  EXPECT_EQ(rec.events, (std::vector<std::string>{"beginEntsel", "endEntsel 5100", "beginNentsel", "endNentsel 5100",
                                                  "beginSSGet", "beginGetPoint", "endSSGet 5100"}));
}

TEST(HostSelection, WithoutADrawingNothingIsFound) {
  // No provider is set here, so both a pick at a valid point and a search of everything must end
  // in RTERROR.
  host::ScriptSource script("0,0\n");
  host::Editor e(script);
  ObjectId id;
  EXPECT_EQ(e.entSel("", &id, nullptr), host::RTERROR);
  host::SelectionSet set;
  EXPECT_EQ(e.ssGet("X", nullptr, nullptr, nullptr, &set), host::RTERROR);
}

} // namespace
