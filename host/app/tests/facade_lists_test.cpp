// Result-buffer lists through the facade: system variables read and set,
// and entities made from lists and read back, every list released (the
// leak check of the sanitizer build sees any node left behind).
#include <cstring>
#include <functional>
#include <map>

#include "host/app/tests/apptest.h"

#include "host/app/facade.h"
#include "host/db/entlist.h"
#include "host/db/symtab.h"

using apptest::ScriptedSession;

namespace {

// The values of each group code, in list order.
std::map<int, std::vector<host::GroupValue>> byCode(const host::GroupList &list) {
  // A code that repeats collects its values in order, as the three 10 groups of the LWPOLYLINE do.
  // Comparing per code leaves the order between different codes out of the check.
  std::map<int, std::vector<host::GroupValue>> out;
  for (const host::Group &g : list) out[g.code].push_back(g.value);
  return out;
}

// A failed conversion is reported as a test failure, and the caller gets the list as it stands.
// The resbuf chain is read and not released; that stays with the caller.
host::GroupList groupsOf(const resbuf *rb) {
  host::GroupList list;
  EXPECT_TRUE(host::resbufToGroups(rb, &list));
  return list;
}

// Holds a builder instead of a finished list, so each list is made inside the test that releases
// it.
struct EntCase {
  const char *kind;
  std::function<resbuf *()> build;
};

// Named arrays, because a point goes into acutBuildList's variable arguments as a pointer to its
// doubles.
const double p1[3] = {1, 2, 0}, p2[3] = {11, 7, 0}, p3[3] = {4, -3, 0};

std::vector<EntCase> entCases() {
  return {
      {"LINE", [] { return acutBuildList(host::RTDXF0, "LINE", 8, "EDGES", 62, 3, 10, p1, 11, p2, 0); }},
      {"CIRCLE", [] { return acutBuildList(host::RTDXF0, "CIRCLE", 8, "0", 10, p3, 40, 2.5, 0); }},
      {"ARC",
       [] { return acutBuildList(host::RTDXF0, "ARC", 8, "0", 10, p3, 40, 2.5, 62, 5, 50, 0.25, 51, 2.0, 0); }},
      // The fourth corner repeats the third: a triangle.
      {"SOLID", [] { return acutBuildList(host::RTDXF0, "SOLID", 8, "FILL", 10, p1, 11, p2, 12, p3, 13, p3, 0); }},
      {"TEXT",
       [] {
         return acutBuildList(host::RTDXF0, "TEXT", 8, "NOTES", 10, p1, 40, 3.5, 7, "Standard", 1, "Sheet 4", 62, 1,
                              50, 0.5, 0);
       }},
      {"LWPOLYLINE",
       [] {
         // 90 is the number of vertices and agrees with the three 10 groups. Each 42 is the bulge
         // of the segment that starts at the 10 before it, so with 70 set to 1 the last one, -1.0,
         // bends the closing segment from p3 back to p1 into a half circle.
         return acutBuildList(host::RTDXF0, "LWPOLYLINE", 8, "0", 90, 3, 70, 1, 10, p1, 42, 0.25, 10, p2, 42, 0.0, 10, p3,
                              42, -1.0, 0);
       }},
  };
}

} // namespace

TEST(FacadeLists, EntMakeThenEntGetGivesTheListBack) {
  for (const EntCase &c : entCases()) {
    SCOPED_TRACE(c.kind);
    // A new session for each kind starts with an empty model space, so acdbEntLast gives the
    // entity just made and the count further down comes to two. The facade calls name no session;
    // they act on this one's drawing.
    ScriptedSession s("");
    resbuf *made = c.build();
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(acdbEntMake(made), host::RTNORM);
    ads_name last{};
    ASSERT_EQ(acdbEntLast(last), host::RTNORM);
    resbuf *got = acdbEntGet(last);
    ASSERT_NE(got, nullptr);
    // The first node names the entity, and the owner is model space.
    EXPECT_EQ(got->restype, -1);
    EXPECT_EQ(got->resval.rlname[0], last[0]);
    const host::GroupList gotList = groupsOf(got);
    const host::Group *owner = host::findGroup(gotList, 330);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->asId(), s.db().modelSpaceId());
    // made is read again after acdbEntMake, since the call does not take the list over; both
    // chains are released at the end of the round.
    auto want = byCode(groupsOf(made)), have = byCode(gotList);
    // Checks the groups that went in; got has more, such as -1 and 330. have[code] adds an empty
    // entry for a missing code, so the comparison fails and names the group.
    for (const auto &[code, values] : want) EXPECT_EQ(have[code], values) << "group " << code;
    // The list read back makes the same entity again.
    EXPECT_EQ(acdbEntMake(got), host::RTNORM);
    ASSERT_EQ(apptest::modelSpace(s.db()).size(), 2u);
    EXPECT_EQ(apptest::modelSpace(s.db())[0], apptest::modelSpace(s.db())[1]);
    acutRelRb(made);
    acutRelRb(got);
  }
}

TEST(FacadeLists, PolylineFromVertexListsEndsAtSeqend) {
  ScriptedSession s("");
  // 66 set to 1 announces that vertex lists follow. The calls must come in the order head,
  // vertices, SEQEND, as the polyline is collected across them.
  resbuf *head = acutBuildList(host::RTDXF0, "POLYLINE", 8, "CONTOURS", 62, 2, 38, 0.0, 66, 1, 0);
  resbuf *v1 = acutBuildList(host::RTDXF0, "VERTEX", 8, "CONTOURS", 10, p1, 42, 0.5, 0);
  resbuf *v2 = acutBuildList(host::RTDXF0, "VERTEX", 8, "CONTOURS", 10, p2, 0);
  resbuf *end = acutBuildList(host::RTDXF0, "SEQEND", 0);
  ASSERT_EQ(acdbEntMake(head), host::RTNORM);
  ASSERT_EQ(acdbEntMake(v1), host::RTNORM);
  ASSERT_EQ(acdbEntMake(v2), host::RTNORM);
  // Nothing is in the drawing until the sequence ends.
  EXPECT_TRUE(apptest::modelSpace(s.db()).empty());
  ASSERT_EQ(acdbEntMake(end), host::RTNORM);
  const auto ents = apptest::modelSpace(s.db());
  ASSERT_EQ(ents.size(), 1u);
  const auto &poly = std::get<host::Polyline2dData>(ents[0]);
  ASSERT_EQ(poly.vertices.size(), 2u);
  EXPECT_EQ(poly.vertices[0].position, (host::Point3d{1, 2, 0}));
  EXPECT_EQ(poly.vertices[0].bulge, 0.5);
  EXPECT_EQ(poly.vertices[1].position, (host::Point3d{11, 7, 0}));

  ads_name last{};
  ASSERT_EQ(acdbEntLast(last), host::RTNORM);
  resbuf *got = acdbEntGet(last);
  const host::GroupList list = groupsOf(got);
  EXPECT_EQ(host::findGroup(list, 0)->asString(), "POLYLINE");
  EXPECT_EQ(host::findGroup(list, 8)->asString(), "CONTOURS");
  EXPECT_EQ(host::findGroup(list, 62)->asInt(), 2);
  EXPECT_EQ(host::findGroup(list, 66)->asInt(), 1);
  // A vertex list with no polyline pending is refused.
  EXPECT_EQ(acdbEntMake(v1), host::RTERROR);
  for (resbuf *rb : {head, v1, v2, end, got}) acutRelRb(rb);
}

TEST(FacadeLists, ModDelNextAndUpdOnNames) {
  ScriptedSession s("");
  resbuf *line = acutBuildList(host::RTDXF0, "LINE", 10, p1, 11, p2, 0);
  resbuf *circle = acutBuildList(host::RTDXF0, "CIRCLE", 10, p3, 40, 1.0, 0);
  ASSERT_EQ(acdbEntMake(line), host::RTNORM);
  ASSERT_EQ(acdbEntMake(circle), host::RTNORM);
  ads_name first{}, second{}, none{};
  // A null name asks for the first entity and a name for the one after it; past the last the call
  // fails.
  ASSERT_EQ(acdbEntNext(nullptr, first), host::RTNORM);
  ASSERT_EQ(acdbEntNext(first, second), host::RTNORM);
  EXPECT_EQ(acdbEntNext(second, none), host::RTERROR);
  ads_name last{};
  ASSERT_EQ(acdbEntLast(last), host::RTNORM);
  EXPECT_EQ(last[0], second[0]);
  EXPECT_EQ(acdbEntUpd(second), host::RTNORM);
  host::ObjectId id;
  // A name turns into an id and back into the same name; the null id has no name and gives NullId.
  ASSERT_EQ(acdbGetObjectId(id, second), host::Es::Ok);
  EXPECT_EQ(id, host::entLast(s.db()));
  ads_name again{};
  ASSERT_EQ(acdbGetAdsName(again, id), host::Es::Ok);
  EXPECT_EQ(again[0], second[0]);
  EXPECT_EQ(acdbGetAdsName(again, {}), host::Es::NullId);

  // The radius changes through the list read back.
  resbuf *got = acdbEntGet(second);
  // Edits the chain in place. Its -1 node still names the circle, which tells acdbEntMod which
  // entity to change.
  for (resbuf *rb = got; rb != nullptr; rb = rb->rbnext)
    if (rb->restype == 40) rb->resval.rreal = 4.0;
  ASSERT_EQ(acdbEntMod(got), host::RTNORM);
  EXPECT_EQ(std::get<host::CircleData>(apptest::modelSpace(s.db())[1]).radius, 4.0);

  // Delete erases, a second delete brings it back.
  ASSERT_EQ(acdbEntDel(first), host::RTNORM);
  EXPECT_EQ(apptest::modelSpace(s.db()).size(), 1u);
  ads_name after{};
  // The walk passes over the erased line, so the circle now comes first.
  ASSERT_EQ(acdbEntNext(nullptr, after), host::RTNORM);
  EXPECT_EQ(after[0], second[0]);
  // The name stays valid while the entity is erased, which is what lets this call bring it back.
  ASSERT_EQ(acdbEntDel(first), host::RTNORM);
  EXPECT_EQ(apptest::modelSpace(s.db()).size(), 2u);

  // No entity of this drawing has this name, so reading gives null and the other two calls give an
  // error.
  const ads_name bogus{999999, 0};
  EXPECT_EQ(acdbEntGet(bogus), nullptr);
  EXPECT_EQ(acdbEntUpd(bogus), host::RTERROR);
  EXPECT_EQ(acdbEntDel(bogus), host::RTERROR);
  for (resbuf *rb : {line, circle, got}) acutRelRb(rb);
}

TEST(FacadeLists, RefusedListsChangeNothing) {
  ScriptedSession s("");
  // A value kind that is not a group code, an unknown entity kind, a line
  // without its end point.
  resbuf *notGroups = acutBuildList(host::RTSTR, "LINE", host::RT3DPOINT, p1, 0);
  resbuf *unknown = acutBuildList(host::RTDXF0, "WIDGET", 10, p1, 0);
  resbuf *missing = acutBuildList(host::RTDXF0, "LINE", 10, p1, 0);
  for (resbuf *rb : {notGroups, unknown, missing}) {
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(acdbEntMake(rb), host::RTERROR);
    // A refused list still belongs to the caller.
    acutRelRb(rb);
  }
  EXPECT_TRUE(apptest::modelSpace(s.db()).empty());
  ads_name last{};
  EXPECT_EQ(acdbEntLast(last), host::RTERROR);
  EXPECT_EQ(acdbEntMake(nullptr), host::RTERROR);
}

TEST(FacadeLists, BuildListTakesEveryValueKind) {
  const ads_name ename{42, 0};
  const double pt[3] = {1, 2, 3};
  // The arguments run as pairs of type and value, except that RTNONE, RTLB and RTLE take no value,
  // so the next type follows at once. The 64-bit value is shifted as std::int64_t because 1 << 40
  // does not fit in an int.
  resbuf *rb = acutBuildList(host::RTSHORT, 7, host::RTLONG, 70000, host::RTREAL, 1.5, host::RTSTR, "_SCALE",
                             host::RTPOINT, pt, host::RT3DPOINT, pt, host::RTENAME, ename, host::RTNONE, -4, "<or",
                             host::RTDXF0, "ARC", 160, std::int64_t{1} << 40, host::RTLB, host::RTLE, 0);
  ASSERT_NE(rb, nullptr);
  std::vector<int> types;
  for (resbuf *n = rb; n != nullptr; n = n->rbnext) types.push_back(n->restype);
  // One node for each type in argument order; RTDXF0 is stored as plain 0.
  EXPECT_EQ(types, (std::vector<int>{host::RTSHORT, host::RTLONG, host::RTREAL, host::RTSTR, host::RTPOINT,
                                     host::RT3DPOINT, host::RTENAME, host::RTNONE, -4, 0, 160, host::RTLB,
                                     host::RTLE}));
  const resbuf *n = rb;
  EXPECT_EQ(n->resval.rint, 7);
  EXPECT_EQ((n = n->rbnext)->resval.rlong, 70000);
  EXPECT_EQ((n = n->rbnext)->resval.rreal, 1.5);
  EXPECT_STREQ((n = n->rbnext)->resval.rstring, "_SCALE");
  n = n->rbnext;
  EXPECT_EQ(n->resval.rpoint[1], 2);
  EXPECT_EQ(n->resval.rpoint[2], 0); // a 2-D point reads no z
  EXPECT_EQ((n = n->rbnext)->resval.rpoint[2], 3);
  EXPECT_EQ((n = n->rbnext)->resval.rlname[0], 42);
  // Steps over the RTNONE node, which has no value to check, to the -4 node.
  n = n->rbnext->rbnext;
  EXPECT_STREQ(n->resval.rstring, "<or");
  EXPECT_STREQ((n = n->rbnext)->resval.rstring, "ARC");
  EXPECT_EQ((n = n->rbnext)->resval.mnInt64, std::int64_t{1} << 40);
  acutRelRb(rb);
  // Group 0 is given as RTDXF0 since 0 ends the arguments; an unknown
  // restype builds nothing (and leaks nothing built before it).
  EXPECT_EQ(acutBuildList(host::RTSTR, "a", 12345, 1, 0), nullptr);
  EXPECT_EQ(acutBuildList(host::RTPOINT, nullptr, 0), nullptr);
}

TEST(FacadeLists, GetVarAndSetVar) {
  ScriptedSession s("");
  resbuf rb{};
  // Variable names are found without regard to case.
  ASSERT_EQ(acedGetVar("writestat", &rb), host::RTNORM);
  EXPECT_EQ(rb.restype, host::RTSHORT);
  EXPECT_EQ(rb.resval.rint, 1);
  ASSERT_EQ(acedGetVar("ACADVER", &rb), host::RTNORM);
  EXPECT_EQ(rb.restype, host::RTSTR);
  EXPECT_STREQ(rb.resval.rstring, "15.0");
  // The string is the caller's to free. That must happen before rb is used again, since the next
  // call overwrites the union that holds the pointer.
  std::free(rb.resval.rstring);
  ASSERT_EQ(acedGetVar("TEXTSIZE", &rb), host::RTNORM);
  EXPECT_EQ(rb.restype, host::RTREAL);
  EXPECT_EQ(rb.resval.rreal, 2.5);
  ASSERT_EQ(acedGetVar("LIMMAX", &rb), host::RTNORM);
  EXPECT_EQ(rb.restype, host::RTPOINT);
  EXPECT_EQ(rb.resval.rpoint[0], 420);
  ASSERT_EQ(acedGetVar("VIEWCTR", &rb), host::RTNORM);
  EXPECT_EQ(rb.restype, host::RT3DPOINT);
  EXPECT_EQ(rb.resval.rpoint[1], 148.5);
  ASSERT_EQ(acedGetVar("OSMODE", &rb), host::RTNORM);
  EXPECT_EQ(rb.restype, host::RTSHORT);
  EXPECT_EQ(acedGetVar("NOSUCHVAR", &rb), host::RTERROR);

  // Two refusals are told apart: RTREJ for a variable that exists but does not take the value,
  // RTERROR for a name that is not known.
  struct SetCase {
    const char *name;
    resbuf value;
    int want;
  };
  // Zeroes the whole node first, then lets fill write the union member that belongs to the type.
  auto rbOf = [](short type, auto fill) {
    resbuf r{};
    r.restype = type;
    fill(r.resval);
    return r;
  };
  // Writable arrays, because rstring points to non-const char and a string literal does not
  // convert to that.
  char layer0[] = "0", layerMissing[] = "NOLAYER";
  const SetCase cases[] = {
      {"APBOX", rbOf(host::RTSHORT, [](ads_u_val &v) { v.rint = 1; }), host::RTNORM},
      {"TEXTSIZE", rbOf(host::RTREAL, [](ads_u_val &v) { v.rreal = 5.0; }), host::RTNORM},
      {"TEXTSIZE", rbOf(host::RTSHORT, [](ads_u_val &v) { v.rint = 4; }), host::RTNORM}, // integers taken for reals
      {"CLAYER", rbOf(host::RTSTR, [&](ads_u_val &v) { v.rstring = layer0; }), host::RTNORM},
      {"CLAYER", rbOf(host::RTSTR, [&](ads_u_val &v) { v.rstring = layerMissing; }), host::RTREJ},
      {"WRITESTAT", rbOf(host::RTSHORT, [](ads_u_val &v) { v.rint = 0; }), host::RTREJ}, // read-only
      {"APBOX", rbOf(host::RTSTR, [&](ads_u_val &v) { v.rstring = layer0; }), host::RTREJ},   // wrong kind
      {"APBOX", rbOf(host::RTENAME, [](ads_u_val &v) { v.rlname[0] = 1; }), host::RTREJ},     // no variable has names
      {"NOSUCHVAR", rbOf(host::RTSHORT, [](ads_u_val &v) { v.rint = 0; }), host::RTERROR},
  };
  for (const SetCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(acedSetVar(c.name, &c.value), c.want);
  }
  EXPECT_EQ(s.db().sysVars().getInt("APBOX"), 1);
  // 5.0 was set first and the integer 4 after it, so 4.0 shows that the later value was stored as
  // a real.
  EXPECT_EQ(s.db().sysVars().getReal("TEXTSIZE"), 4.0);
  EXPECT_EQ(s.db().sysVars().getInt("WRITESTAT"), 1);
  EXPECT_EQ(acedSetVar("APBOX", nullptr), host::RTERROR);
}

TEST(FacadeLists, NoDrawingNoLists) {
  ScriptedSession s("", false);
  resbuf rb{};
  EXPECT_EQ(acedGetVar("APBOX", &rb), host::RTERROR);
  ads_name last{};
  EXPECT_EQ(acdbEntLast(last), host::RTERROR);
  EXPECT_EQ(acdbEntGet(last), nullptr);
}

TEST(FacadeLists, ExtendedDataTravelsAfterMinus3) {
  ScriptedSession s("");
  // Extended data is filed under a registered application name, so KVTAG goes into the AppId table
  // before the entity that uses it.
  ASSERT_EQ(s.db().addRecord(host::TableKind::AppId, std::make_unique<host::AppIdRecord>("KVTAG")), host::Es::Ok);
  const double at[3] = {5, 6, 7};
  // -3 opens the extended data and takes no value, so 1001 follows directly. 1071 holds 100000,
  // which is too large for the 16-bit 1070.
  resbuf *made = acutBuildList(host::RTDXF0, "CIRCLE", 10, p3, 40, 1.0, -3, 1001, "KVTAG", 1000, "scan 12", 1040,
                               0.75, 1070, 3, 1071, 100000, 1010, at, 0);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(acdbEntMake(made), host::RTNORM);
  ads_name last{};
  ASSERT_EQ(acdbEntLast(last), host::RTNORM);
  resbuf *got = acdbEntGet(last);
  auto want = byCode(groupsOf(made)), have = byCode(groupsOf(got));
  for (int code : {1001, 1000, 1040, 1070, 1071, 1010}) EXPECT_EQ(have[code], want[code]) << "group " << code;
  // The data of the one application comes back behind a single -3 marker.
  EXPECT_EQ(have[-3].size(), 1u);
  acutRelRb(made);
  acutRelRb(got);
}
