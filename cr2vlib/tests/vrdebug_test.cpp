// The consistency check: a sound database with every record kind gives no
// entry; a table of databases, each broken in one way by hand, gives exactly
// its "DBG: " entries in the error log; the check sleeps while no faulty
// record is marked.
#include "cr2vlib/vrdebug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cr2vlib/tests/records.h"
#include "cr2vlib/tests/vrtest.h"
#include "cr2vlib/vrstruct.h"

namespace {

using vrtest::blobAt;
using vrtest::linkBetween;

// Gives an address the way the log entries print it: the low 32 bits in lower-case hex without
// padding. A null pointer becomes 0x0, which some crossover entries rely on.
std::string hex(const void* p) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%lx", (unsigned long)(uintptr_t(p) & 0xFFFFFFFFu));
  return text;
}

// Every record kind, consistent in the compact form.
struct Sound {
  // The building blocks are kept as members so that a table entry can damage exactly one of them
  // and name its address in the expected text. A current object must be set before construction,
  // because the records are linked into its lists.
  vrRecord *a, *b, *c, *d, *n;
  vrLine *l1, *l2, *l3, *arc, *loop, *joined, *m1, *m2, *intvec;
  vrRecord *node1, *node2, *crossover, *curve, *polyline, *linestyle;
  vrListLink *polyLinks[2], *styleLink;

  // The order of the linkBetween calls fixes the reference slots that later tests use by number:
  // l1 is slot 0 of both a and b, while n holds l2 in slot 0 and l3 in slot 1.
  Sound() {
    a = blobAt(10, 10);
    b = blobAt(100, 10);
    c = blobAt(100, 100);
    d = blobAt(200, 200);
    n = blobAt(50, 50, VR_NODE);
    l1 = linkBetween(a, b);
    arc = linkBetween(b, c, VR_ARC);
    arc->shape.radius = 90;
    // Both ends are at c, so c has to list this line twice.
    loop = linkBetween(c, c);
    l2 = linkBetween(b, n);
    l3 = linkBetween(n, c);
    // The joined line names a and b as its ends but is not added to their references, and the
    // check accepts that. It is tied to l1 through l1's first owner slot instead.
    joined = vrAsLine(V_Create_record(VR_JOINED_LINE));
    joined->startJunction = a, joined->endJunction = b, joined->width = 10;
    V_Link_record(joined);
    l1->own.owners[0] = joined;
    l1->flags |= VR_FLAG_MERGED;
    l1->regres = V_Create_regres();
    l1->regres->count = 90;

    // A curve from a to c with its two private end lines.
    curve = V_Create_record(VR_CURVE);
    vrCurve* v = vrAsCurve(curve);
    v->startJunction = a, v->endJunction = c, curve->width = 10;
    v->line1 = vrAsLine(V_Create_record(VR_LINE));
    // Each private line starts at the curve itself and ends at the curve's junction on that side.
    // Neither is linked into a list; the curve alone holds them.
    v->line1->startJunction = curve, v->line1->endJunction = a, v->line1->width = 10;
    v->line2 = vrAsLine(V_Create_record(VR_LINE));
    v->line2->startJunction = curve, v->line2->endJunction = c, v->line2->width = 10;
    V_Link_record(curve);
    // Linking a record does not enter it at its junctions, so the references are added by hand.
    V_Add_topo_ref(a, curve);
    V_Add_topo_ref(c, curve);

    // Two lines crossing at d through an intvec between two private nodes.
    node1 = V_Create_record(VR_NODE);
    node2 = V_Create_record(VR_NODE);
    // These nodes stay out of the object's node list and are reached through the intvec. A width
    // is still needed, since the check refuses one of 4 or less.
    for (vrRecord* j : {node1, node2}) j->width = 10;
    m1 = linkBetween(a, node1);
    m2 = linkBetween(node2, b);
    intvec = vrAsLine(V_Create_record(VR_LINE));
    intvec->startJunction = node1, intvec->endJunction = node2, intvec->width = 10;
    // linkBetween has already put m1 into slot 0 of node1 and m2 into slot 0 of node2. The intvec
    // joins m1 in slot 1; at node2 it takes slot 0 and m2 moves to slot 1. Writing the slots
    // directly leaves refCount as it was.
    vrAsJunction(node1)->refs[1] = intvec;
    vrAsJunction(node2)->refs[0] = intvec;
    vrAsJunction(node2)->refs[1] = m2;
    crossover = V_Create_record(VR_CROSSOVER);
    vrCrossover* x = vrAsCrossover(crossover);
    x->link1 = m1, x->intvec = intvec, x->link2 = m2, x->blob = d;
    V_Link_record(crossover);
    // Two references are required here: the blob of a crossover has to list it exactly twice.
    V_Add_topo_ref(d, crossover);
    V_Add_topo_ref(d, crossover);

    // A polyline of l2 and l3, and a linestyle holding the polyline.
    polyline = V_Create_record(VR_POLYLINE);
    vrChainRecord* p = vrAsChain(polyline);
    p->startJunction = b, p->endJunction = c, polyline->width = 10;
    for (int i = 0; i < 2; ++i) polyLinks[i] = V_Create_listlink();
    polyLinks[0]->member = l2, polyLinks[1]->member = l3;
    // The members form a closed ring in both directions. With two links, each one is both next and
    // prev of the other, and memberCount has to match the length of the ring.
    polyLinks[0]->next = polyLinks[0]->prev = polyLinks[1];
    polyLinks[1]->next = polyLinks[1]->prev = polyLinks[0];
    p->members = polyLinks[0];
    p->memberCount = 2;
    // Membership is recorded on both sides: the ring leads to the member, and the member names its
    // polyline. The linestyle below is tied to the polyline in the same way.
    l2->polyline = l3->polyline = polyline;
    V_Link_record(polyline);
    linestyle = V_Create_record(VR_LINESTYLE);
    vrChainRecord* s = vrAsChain(linestyle);
    s->startJunction = b, s->endJunction = c, linestyle->width = 10;
    styleLink = V_Create_listlink();
    styleLink->member = polyline;
    styleLink->next = styleLink->prev = styleLink;
    s->members = styleLink;
    s->memberCount = 1;
    p->linestyle = linestyle;
    V_Link_record(linestyle);
  }
};

// Provides a database with one empty object, selected as root and current, for Sound to fill.
// DBG_faulty_record is a global switch: the check does its work only while it is set, so SetUp
// points it at the object.
class ConsistencyCheck : public vrtest::WithMemory {
 protected:
  void SetUp() override {
    WithMemory::SetUp();
    V_Set_root(nullptr);
    V_End_selection();
    db = vrCreateVrDatabaseHandle();
    vrAddVrObject(V_Create_record(VR_OBJECT), db);
    V_Set_root(db->objects);
    V_Set_current_object(db->objects);
    DBG_faulty_record = db->objects;
  }
  void TearDown() override {
    // The variable outlives the test, so it is cleared before the base class takes the memory
    // down.
    DBG_faulty_record = nullptr;
    WithMemory::TearDown();
  }
  // The "DBG: " lines of the log, in order.
  std::vector<std::string> dbgLines() {
    std::vector<std::string> lines;
    std::istringstream in(log());
    // Log entries carry an indent of five spaces. It is used to recognise the line and then cut
    // off, so the results begin with "DBG: " like the expected texts.
    for (std::string line; std::getline(in, line);)
      if (line.rfind("     DBG: ", 0) == 0) lines.push_back(line.substr(5));
    return lines;
  }
  vrDatabase* db = nullptr;
};

TEST_F(ConsistencyCheck, ASoundDatabaseGivesNoEntry) {
  Sound s;
  vrtest::RecordReports recording;
  EXPECT_EQ(DBG_vr_data_consistent("engine/test", 12, db), 1);
  EXPECT_EQ(DBG_vr_data_consistent_stage(db, 1), 1);
  // The same sound data must also pass when the database is marked as having its junctions done.
  db->junctionsDone = 1;
  EXPECT_EQ(DBG_vr_data_consistent("engine/test", 12, db), 1);
  EXPECT_EQ(DBG_Check_chains(), 1);
  EXPECT_EQ(DBG_Check_topology(), 1);
  EXPECT_EQ(log(), "");
  EXPECT_TRUE(vrtest::reports().empty());
}

TEST_F(ConsistencyCheck, AnEmptyDatabaseIsConsistent) {
  // A fresh handle has no objects at all, which the check has to accept although the root still
  // leads to the fixture's own database.
  vrDatabase* empty = vrCreateVrDatabaseHandle();
  EXPECT_EQ(DBG_vr_data_consistent("engine/test", 1, empty), 1);
  EXPECT_EQ(log(), "");
}

TEST_F(ConsistencyCheck, WithoutAFaultyRecordNothingIsChecked) {
  Sound s;
  // Two faults that would each give an entry, a width that is too small and a wrong back link, so
  // the empty log shows that the check really slept.
  s.a->width = 3;
  s.l1->prev = s.l3;
  DBG_faulty_record = nullptr;
  EXPECT_EQ(DBG_vr_data_consistent("engine/test", 1, db), 1);
  EXPECT_EQ(DBG_Check_database(1), 1);
  EXPECT_EQ(log(), "");
}

TEST_F(ConsistencyCheck, PutsTheCurrentObjectBack) {
  Sound s;
  // This object is not part of the database under test. The check has to leave it current and must
  // also leave the root leading to the database's first object.
  vrRecord* elsewhere = V_Create_record(VR_OBJECT);
  V_Set_current_object(elsewhere);
  DBG_vr_data_consistent("engine/test", 1, db);
  EXPECT_EQ(V_Get_current_object(), elsewhere);
  EXPECT_EQ(V_Get_root()->next, db->objects);
}

struct Broken {
  // Becomes the name of the generated test, so it must be unique in the table and made of letters
  // and digits.
  const char* name;
  // Breaks the database and gives the lines expected, in any order.
  std::function<std::vector<std::string>(Sound&, vrDatabase*)> breakIt;
  // The default sends an entry through DBG_vr_data_consistent, which takes a file and a line. Any
  // other value goes to DBG_vr_data_consistent_stage. Set it only for faults that depend on the
  // stage.
  int stage = 350;
};

// Each entry changes a sound database just before the check and returns the lines that change must
// cause. The expected texts are built from the live addresses, so they have to be made inside the
// function. One fault may be met from several sides, and then each side's entry has to be listed,
// repeats included.
const Broken kBroken[] = {
    {"ObjectLink",
     [](Sound&, vrDatabase* db) {
       // db->objects still names this object after the new one is created; the test body moves it
       // to the new head before checking.
       vrRecord* first = db->objects;
       vrRecord* second = V_Create_object();  // now heads the list
       first->prev = nullptr;
       return std::vector<std::string>{"DBG: object " + hex(first) +
                                       " does not point to previous object " + hex(second)};
     }},
    {"ElementLink",
     [](Sound&, vrDatabase* db) {
       vrRecord* head = vrAsObject(db->objects)->lists[VR_LINE];
       head->next->prev = nullptr;
       return std::vector<std::string>{"DBG: element " + hex(head->next) +
                                       " does not point to previous element " + hex(head)};
     }},
    {"BlobWidth",
     [](Sound& s, vrDatabase*) {
       s.a->width = 4;  // 5 is a stroke one pixel across
       return std::vector<std::string>{"DBG: record " + hex(s.a) + " has invalid width 0x4"};
     }},
    {"BlobCentre",
     [](Sound& s, vrDatabase*) {
       // 70000 is 0x11170, more than 16 bits hold, and -1 is printed as 0xffffffff. Each
       // coordinate gets its own entry.
       vrAsJunction(s.c)->centreX = 70000;
       vrAsJunction(s.c)->centreY = -1;
       return std::vector<std::string>{
           "DBG: record " + hex(s.c) + " has invalid center x 0x11170",
           "DBG: record " + hex(s.c) + " has invalid center y 0xffffffff"};
     }},
    {"NodeInBlobList",
     [](Sound& s, vrDatabase* db) {
       vrRecord* stray = V_Create_record(VR_NODE);
       stray->width = 10;
       vrRecord*& head = vrAsObject(db->objects)->lists[VR_BLOB];
       // Put in front with its back link in order, so the wrong type is the only fault in the
       // list. The width set above serves the same end.
       stray->next = head, head->prev = stray, head = stray;
       (void)s;
       return std::vector<std::string>{"DBG: record " + hex(stray) +
                                       " in blob chain has wrong type"};
     }},
    {"BlobInNodeList",
     [](Sound& s, vrDatabase* db) {
       vrRecord* stray = V_Create_record(VR_BLOB);
       stray->width = 10;
       vrRecord*& head = vrAsObject(db->objects)->lists[VR_NODE];
       stray->next = head, head->prev = stray, head = stray;
       (void)s;
       return std::vector<std::string>{"DBG: record " + hex(stray) +
                                       " in node chain has wrong type"};
     }},
    {"TwelveReferencesWithoutContinuation",
     [](Sound&, vrDatabase*) {
       vrRecord* f = blobAt(300, 300);
       // Each line goes to a new blob, so f alone reaches twelve references. At twelve the check
       // already wants a continuation record, even though it would hold nothing yet.
       for (int i = 0; i < 12; ++i) linkBetween(f, blobAt(400, 300 + i));
       vrAsJunction(f)->continuation = nullptr;
       return std::vector<std::string>{"DBG: blob " + hex(f) +
                                       " has insufficient continue records"};
     }},
    {"ExtraContinuation",
     [](Sound& s, vrDatabase*) {
       // The blob a has only a few references, so any continuation is one too many.
       vrContinuation* extra = V_Expand_blob_record(vrAsJunction(s.a));
       return std::vector<std::string>{"DBG: blob " + hex(s.a) + " has too many continue records " +
                                       hex(extra)};
     }},
    {"SlotBeyondTheCount",
     [](Sound& s, vrDatabase*) {
       vrJunction* b = vrAsJunction(s.b);
       // The count drops but the slot keeps its pointer. b lists l1, arc, l2 and m2, so the count
       // goes from 4 to 3 and refs[3], the slot named in the entry, still holds m2.
       --b->refCount;
       return std::vector<std::string>{"DBG: blob " + hex(s.b) + " has too many links " +
                                       hex(b->refs[b->refCount])};
     }},
    {"SlotBeyondTheCountInAContinuation",
     [](Sound&, vrDatabase*) {
       vrRecord* f = blobAt(300, 300);
       vrRecord* far = blobAt(400, 300);
       vrLine* spoke[13];
       // Thirteen lines between the same two blobs go one beyond the twelve that fit in the blob
       // record. With the counts set back to 12, the thirteenth pointer is left over in the
       // continuation of each blob.
       for (int i = 0; i < 13; ++i) spoke[i] = linkBetween(f, far);
       vrAsJunction(f)->refCount = 12;
       vrAsJunction(far)->refCount = 12;
       // Both blobs drop their reference to the last spoke.
       const std::string last = hex(spoke[12]);
       return std::vector<std::string>{"DBG: blob " + hex(f) + " has too many links " + last,
                                       "DBG: blob " + hex(far) + " has too many links " + last};
     }},
    {"NullNodeReference",
     [](Sound& s, vrDatabase*) {
       // Slot numbers in the entries start at zero, so #1 is the second reference of the node,
       // where l3 was.
       vrAsJunction(s.n)->refs[1] = nullptr;
       return std::vector<std::string>{"DBG: junction " + hex(s.n) + " points to null link #1"};
     }},
    {"ReferenceOfWrongType",
     [](Sound& s, vrDatabase*) {
       // The slot held l1 and now holds a blob. l1 loses its reference at a through this, yet no
       // entry is expected for that.
       vrAsJunction(s.a)->refs[0] = s.b;
       return std::vector<std::string>{"DBG: junction " + hex(s.a) + " points to link " + hex(s.b) +
                                       " #0 of wrong type"};
     }},
    {"OwnerOfWrongType",
     [](Sound& s, vrDatabase*) {
       // A merged line has to be owned by a joined record; l3 is a plain line.
       s.l1->own.owners[0] = s.l3;
       // l1 is reached from both of its blobs.
       const std::string line =
           "DBG: line " + hex(s.l1) + " has owner " + hex(s.l3) + " of wrong type";
       return std::vector<std::string>{line, line};
     }},
    {"OwnerAfterAGap",
     [](Sound& s, vrDatabase*) {
       s.l1->own.owners[0] = nullptr;
       // Owners have to fill the slots from the front. Slots 0 and 1 are empty here before the one
       // in use, but each visit to the line gives a single entry.
       s.l1->own.owners[2] = s.joined;
       const std::string line = "DBG: line " + hex(s.l1) + " has NULL owner";
       return std::vector<std::string>{line, line};
     }},
    {"RegresCount",
     [](Sound& s, vrDatabase*) {
       // One more than 16 bits can hold; the sound value was 90.
       s.l1->regres->count = 0x10000;
       const std::string line = "DBG: record " + hex(s.l1) + " has invalid regres data";
       return std::vector<std::string>{line, line};
     }},
    {"ExtendedEndBeyondRange",
     [](Sound& s, vrDatabase*) {
       s.arc->flags |= VR_FLAG_EXTENDED;
       // With the extended flag the ends are read from this array, in the order start x, start y,
       // end x, end y. 0x4000000 is already out of range, so the third value is reported and the
       // others pass.
       s.arc->ends.x = {0, 0, 0x4000000, 5};
       const std::string line = "DBG: record " + hex(s.arc) + " has invalid end x 0x4000000";
       return std::vector<std::string>{line, line};
     }},
    {"LinkWidth",
     [](Sound& s, vrDatabase*) {
       s.loop->width = 4;
       // The loop is referenced twice by its blob.
       const std::string line = "DBG: record " + hex(s.loop) + " has invalid width 0x4";
       return std::vector<std::string>{line, line};
     }},
    {"CrossoverReferencedOnce",
     [](Sound& s, vrDatabase*) {
       // The removal takes out both references at once, so adding one back leaves the crossover
       // listed once instead of twice.
       V_Remove_topo_references(s.d, s.crossover);
       V_Add_topo_ref(s.d, s.crossover);
       // Once from the blob's own test, once from the crossover's.
       const std::string line = "DBG: junction " + hex(s.d) + " points to crossover " +
                                hex(s.crossover) + " an invalid nr of times";
       return std::vector<std::string>{line, line};
     }},
    {"CrossoverNotPointingBack",
     [](Sound& s, vrDatabase*) {
       vrAsCrossover(s.crossover)->blob = s.c;
       // Two references make c a proper blob for the crossover, which leaves d as the only record
       // at fault. d lists the crossover twice but is reported once.
       V_Add_topo_ref(s.c, s.crossover);
       V_Add_topo_ref(s.c, s.crossover);
       // c is sound as its new blob; d still lists it.
       return std::vector<std::string>{"DBG: crossover " + hex(s.crossover) +
                                       " does not point back to junction " + hex(s.d)};
     }},
    {"BlobNotPointingBackToCrossover",
     [](Sound& s, vrDatabase*) {
       // The reverse of the case before: the crossover still names d, but d no longer lists it.
       V_Remove_topo_references(s.d, s.crossover);
       return std::vector<std::string>{"DBG: blob " + hex(s.d) +
                                       " does not point back to crossover " + hex(s.crossover)};
     }},
    {"LinkNotEndingAtItsJunction",
     [](Sound& s, vrDatabase*) {
       // The arc ran from b to c and now runs from b to b, so b would need two references and has
       // one.
       s.arc->endJunction = s.b;
       // c still lists the arc; b lists it once but is now both of its ends.
       return std::vector<std::string>{
           "DBG: link " + hex(s.arc) + " does not point back to junction " + hex(s.c),
           "DBG: junction " + hex(s.b) + " does not point to link " + hex(s.arc) + " enough times"};
     }},
    {"NodeLinkNotPointingBack",
     [](Sound& s, vrDatabase*) {
       // Now a loop at c, which lists it twice; n still lists it.
       s.l3->startJunction = s.c;
       V_Add_topo_ref(s.c, s.l3);
       return std::vector<std::string>{"DBG: link " + hex(s.l3) +
                                       " does not point back to junction " + hex(s.n)};
     }},
    {"NullStartJunction",
     [](Sound& s, vrDatabase*) {
       // One missing pointer is met twice: once when the link's own ends are tested, and once from
       // b, which still lists the link.
       s.l2->startJunction = nullptr;
       return std::vector<std::string>{
           "DBG: link " + hex(s.l2) + " points to null start junction",
           "DBG: link " + hex(s.l2) + " does not point back to junction " + hex(s.b)};
     }},
    {"EndJunctionOfWrongType",
     [](Sound& s, vrDatabase*) {
       // No blob lists the joined line, so a bad end shows up only in the test of the link itself.
       // The arc, which b and c do list, would give further entries.
       s.joined->endJunction = s.l1;
       return std::vector<std::string>{"DBG: link " + hex(s.joined) + " points to end junction " +
                                       hex(s.l1) + " of wrong type"};
     }},
    {"StartJunctionOfWrongTypeAndNullEnd",
     [](Sound& s, vrDatabase*) {
       s.joined->startJunction = s.l1;
       s.joined->endJunction = nullptr;
       return std::vector<std::string>{
           "DBG: link " + hex(s.joined) + " points to start junction " + hex(s.l1) +
               " of wrong type",
           "DBG: link " + hex(s.joined) + " points to null end junction"};
     }},
    {"ExtendedStartAndEndY",
     [](Sound& s, vrDatabase*) {
       s.arc->flags |= VR_FLAG_EXTENDED;
       s.arc->ends.x = {0x4000000, 0x4000001, 7, 0x4000002};
       // The arc is reached from both of its blobs.
       std::vector<std::string> lines;
       for (const char* what : {"start x 0x4000000", "start y 0x4000001", "end y 0x4000002"})
         for (int i = 0; i < 2; ++i)
           lines.push_back("DBG: record " + hex(s.arc) + " has invalid " + what);
       return lines;
     }},
    {"JunctionMissingItsLink",
     [](Sound& s, vrDatabase*) {
       // The arc still ends at c, so the fault is found from the link's side. b is untouched and
       // gives no entry.
       V_Remove_topo_references(s.c, s.arc);
       return std::vector<std::string>{"DBG: junction " + hex(s.c) +
                                       " does not point back to link " + hex(s.arc)};
     }},
    {"LoopReferencedOnce",
     [](Sound& s, vrDatabase*) {
       // Removing clears both references of the loop and one is put back. One is enough for an
       // ordinary line, but not for a loop.
       V_Remove_topo_references(s.c, s.loop);
       V_Add_topo_ref(s.c, s.loop);
       return std::vector<std::string>{"DBG: junction " + hex(s.c) + " does not point to link " +
                                       hex(s.loop) + " enough times"};
     }},
    {"LoopReferencedThriceEarly",
     [](Sound& s, vrDatabase*) {
       // Brings the loop from two references to three. A surplus like this is reported only at
       // early stages, hence the stage given with this entry.
       V_Add_topo_ref(s.c, s.loop);
       return std::vector<std::string>{"DBG: junction " + hex(s.c) + " points to link " +
                                       hex(s.loop) + " too many times"};
     },
     1},
    {"LineReferencedTwiceEarly",
     [](Sound& s, vrDatabase*) {
       // The arc has one end at b but is now listed there twice. 214 is the last stage at which
       // that counts as a fault; at 215 it is accepted.
       V_Add_topo_ref(s.b, s.arc);
       return std::vector<std::string>{"DBG: junction " + hex(s.b) + " points to link " +
                                       hex(s.arc) + " too many times"};
     },
     214},
    {"LineInTheArcList",
     [](Sound& s, vrDatabase* db) {
       vrRecord* stray = V_Create_record(VR_LINE);
       // Both ends are set to a valid blob, so no entry about null junctions mixes in. That blob
       // does not list the stray line, which causes the second entry.
       vrAsLink(stray)->startJunction = vrAsLink(stray)->endJunction = s.a;
       stray->width = 10;
       vrRecord*& head = vrAsObject(db->objects)->lists[VR_ARC];
       stray->next = head, head->prev = stray, head = stray;
       return std::vector<std::string>{
           "DBG: record " + hex(stray) + " in line chain #3 has wrong type",
           "DBG: junction " + hex(s.a) + " does not point to link " + hex(stray) + " enough times"};
     }},
    {"CrossoverLinks",
     [](Sound& s, vrDatabase*) {
       // Each bad link is reported twice: by the crossover, for its type or for being null, and by
       // the node that should list it. node1 holds m1, not the arc, and node2 cannot match a null
       // link.
       vrAsCrossover(s.crossover)->link1 = s.arc;
       vrAsCrossover(s.crossover)->link2 = nullptr;
       return std::vector<std::string>{
           "DBG: crossover " + hex(s.crossover) + " points to link1 " + hex(s.arc) +
               " of wrong type",
           "DBG: crossover " + hex(s.crossover) + " points to null link2",
           "DBG: node1 " + hex(s.node1) + " does not point to link1 " + hex(s.arc),
           "DBG: node2 " + hex(s.node2) + " does not point to link2 0x0"};
     }},
    {"CrossoverLinksTheOtherWay",
     [](Sound& s, vrDatabase*) {
       // Swaps the two faults, so that the null test and the type test are both reached for either
       // link.
       vrAsCrossover(s.crossover)->link1 = nullptr;
       vrAsCrossover(s.crossover)->link2 = s.arc;
       return std::vector<std::string>{
           "DBG: crossover " + hex(s.crossover) + " points to null link1",
           "DBG: crossover " + hex(s.crossover) + " points to link2 " + hex(s.arc) +
               " of wrong type",
           "DBG: node1 " + hex(s.node1) + " does not point to link1 0x0",
           "DBG: node2 " + hex(s.node2) + " does not point to link2 " + hex(s.arc)};
     }},
    {"CrossoverWithoutIntvec",
     [](Sound& s, vrDatabase*) {
       // The two nodes are reached through the intvec, so without it their tests have nothing to
       // work on and a single entry is left.
       vrAsCrossover(s.crossover)->intvec = nullptr;
       return std::vector<std::string>{"DBG: crossover " + hex(s.crossover) +
                                       " points to null intvec"};
     }},
    {"IntvecOfWrongType",
     [](Sound& s, vrDatabase*) {
       // The arc runs between blobs, not nodes, but a wrong type ends the matter and its ends are
       // not reported as well.
       vrAsCrossover(s.crossover)->intvec = s.arc;
       return std::vector<std::string>{"DBG: crossover " + hex(s.crossover) + " points to intvec " +
                                       hex(s.arc) + " of wrong type"};
     }},
    {"CrossoverBlob",
     [](Sound& s, vrDatabase*) {
       vrAsCrossover(s.crossover)->blob = nullptr;
       // The references at d go too; otherwise d would add an entry about a crossover that does
       // not point back to it.
       V_Remove_topo_references(s.d, s.crossover);
       return std::vector<std::string>{"DBG: crossover " + hex(s.crossover) +
                                       " points to null blob"};
     }},
    {"CrossoverBlobOfWrongType",
     [](Sound& s, vrDatabase*) {
       vrAsCrossover(s.crossover)->blob = s.n;
       V_Remove_topo_references(s.d, s.crossover);
       return std::vector<std::string>{"DBG: crossover " + hex(s.crossover) + " points to blob " +
                                       hex(s.n) + " of wrong type"};
     }},
    {"IntvecNodes",
     [](Sound& s, vrDatabase*) {
       // One end is null and the other is a blob where a node is required, which covers two
       // different tests in one entry.
       s.intvec->startJunction = nullptr;
       s.intvec->endJunction = s.b;
       return std::vector<std::string>{
           "DBG: intvec " + hex(s.intvec) + " points to null node1",
           "DBG: intvec " + hex(s.intvec) + " points to node2 " + hex(s.b) + " of wrong type"};
     }},
    {"NodeMissingTheIntvec",
     [](Sound& s, vrDatabase*) {
       // Slot 0 held the intvec and slot 1 holds m2. With m2 in both, the node still lists its
       // link and only the intvec is missing.
       vrAsJunction(s.node2)->refs[0] = s.m2;
       return std::vector<std::string>{"DBG: node2 " + hex(s.node2) + " does not point to intvec " +
                                       hex(s.intvec)};
     }},
    {"IntvecNodesTheOtherWay",
     [](Sound& s, vrDatabase*) {
       s.intvec->startJunction = s.b;
       s.intvec->endJunction = nullptr;
       return std::vector<std::string>{
           "DBG: intvec " + hex(s.intvec) + " points to node1 " + hex(s.b) + " of wrong type",
           "DBG: intvec " + hex(s.intvec) + " points to null node2"};
     }},
    {"FirstNodeMissingTheIntvec",
     [](Sound& s, vrDatabase*) {
       // Copies m1 over the intvec in slot 1, so node1 keeps its link and loses just the intvec.
       vrAsJunction(s.node1)->refs[1] = vrAsJunction(s.node1)->refs[0];
       return std::vector<std::string>{"DBG: node1 " + hex(s.node1) + " does not point to intvec " +
                                       hex(s.intvec)};
     }},
    {"CurveEndLines",
     [](Sound& s, vrDatabase*) {
       vrCurve* v = vrAsCurve(s.curve);
       // A private end line has to start at the curve. This one now starts at a, while the second
       // one is missing altogether.
       v->line1->startJunction = s.a;
       v->line2 = nullptr;
       return std::vector<std::string>{
           "DBG: curve line1 " + hex(v->line1) + " does not point back to curve " + hex(s.curve),
           "DBG: curve " + hex(s.curve) + " points to null line2"};
     }},
    {"CurveEndLineJunctionAndType",
     [](Sound& s, vrDatabase*) {
       vrCurve* v = vrAsCurve(s.curve);
       // line1 should end at the curve's start, which is a, and line2 at its end, which is c. The
       // arc put in as line2 does not start at the curve either, but only its type is reported.
       v->line1->endJunction = s.c;
       v->line2 = s.arc;
       return std::vector<std::string>{
           "DBG: curve " + hex(s.curve) + " and line1 " + hex(v->line1) +
               " do not point to same junction",
           "DBG: curve " + hex(s.curve) + " points to line2 " + hex(s.arc) + " of wrong type"};
     }},
    {"CurveEndLinesTheOtherWay",
     [](Sound& s, vrDatabase*) {
       vrCurve* v = vrAsCurve(s.curve);
       vrLine* second = v->line2;
       v->line1 = nullptr;
       second->startJunction = s.a;
       return std::vector<std::string>{
           "DBG: curve " + hex(s.curve) + " points to null line1",
           "DBG: curve line2 " + hex(second) + " does not point back to curve " + hex(s.curve)};
     }},
    {"CurveFirstLineOfWrongTypeSecondAtAnotherJunction",
     [](Sound& s, vrDatabase*) {
       vrCurve* v = vrAsCurve(s.curve);
       v->line1 = s.arc;
       // The curve ends at c, so its second line ending at a disagrees with it. The first line is
       // an arc and fails on its type alone.
       v->line2->endJunction = s.a;
       return std::vector<std::string>{
           "DBG: curve " + hex(s.curve) + " points to line1 " + hex(s.arc) + " of wrong type",
           "DBG: curve " + hex(s.curve) + " and line2 " + hex(v->line2) +
               " do not point to same junction"};
     }},
    {"PolylineClosingEarly",
     [](Sound& s, vrDatabase*) {
       // The ring has two links, so it is back at its start after two steps while the count
       // promises a third.
       vrAsChain(s.polyline)->memberCount = 3;
       return std::vector<std::string>{"DBG: polyline " + hex(s.polyline) +
                                       " has invalid listlink chain "};
     }},
    {"PolylineNotClosing",
     [](Sound& s, vrDatabase*) {
       // The opposite error: after the single step the count allows, the walk stands on the second
       // link and not on the first.
       vrAsChain(s.polyline)->memberCount = 1;
       return std::vector<std::string>{"DBG: polyline " + hex(s.polyline) +
                                       " has invalid listlink chain "};
     }},
    {"PolylineMembers",
     [](Sound& s, vrDatabase*) {
       // l3 is still in the ring but no longer names the polyline. The arc in the other link does
       // not name it either, yet for the arc only the wrong type is reported. l2, now outside the
       // ring, gives no entry although it still names the polyline.
       s.l3->polyline = nullptr;
       s.polyLinks[0]->member = s.arc;
       return std::vector<std::string>{
           "DBG: polyline " + hex(s.polyline) + " has member " + hex(s.arc) + " of wrong type",
           "DBG: polyline " + hex(s.polyline) + " has member " + hex(s.l3) +
               " that does not show polyline as owner"};
     }},
    {"PolylineNullLinks",
     [](Sound& s, vrDatabase*) {
       // A ring broken after its first link and a chain without a first link give the same
       // wording, for a polyline and a linestyle alike.
       s.polyLinks[0]->next = nullptr;
       vrAsChain(s.linestyle)->members = nullptr;
       return std::vector<std::string>{"DBG: polyline " + hex(s.polyline) + " has null listlink",
                                       "DBG: linestyle " + hex(s.linestyle) + " has null listlink"};
     }},
    {"LinkWithoutMember",
     [](Sound& s, vrDatabase*) {
       s.styleLink->member = nullptr;
       return std::vector<std::string>{"DBG: linestyle " + hex(s.linestyle) + " has listlink " +
                                       hex(s.styleLink) + " pointing to null member"};
     }},
    {"LinestyleMembers",
     [](Sound& s, vrDatabase*) {
       // The linestyle still holds the polyline, so the fault appears on the linestyle's side and
       // not on the polyline's.
       vrAsChain(s.polyline)->linestyle = nullptr;
       return std::vector<std::string>{"DBG: linestyle " + hex(s.linestyle) + " has member " +
                                       hex(s.polyline) + " that does not show linestyle as owner"};
     }},
    {"PolylineLinkWithoutMemberLinestyleMemberOfWrongType",
     [](Sound& s, vrDatabase*) {
       s.polyLinks[1]->member = nullptr;
       s.styleLink->member = s.arc;
       return std::vector<std::string>{
           "DBG: polyline " + hex(s.polyline) + " has listlink " + hex(s.polyLinks[1]) +
               " pointing to null member",
           "DBG: linestyle " + hex(s.linestyle) + " has member " + hex(s.arc) + " of wrong type"};
     }},
    {"LinestyleBackLink",
     [](Sound& s, vrDatabase*) {
       // next still closes the ring of one correctly, so this entry proves that the back links are
       // tested as well.
       s.styleLink->prev = nullptr;
       return std::vector<std::string>{"DBG: linestyle " + hex(s.linestyle) +
                                       " has invalid listlink chain "};
     }},
};

class BrokenDatabase : public ConsistencyCheck, public ::testing::WithParamInterface<Broken> {};

TEST_P(BrokenDatabase, GivesExactlyItsEntries) {
  Sound s;
  // The database has to be broken before the check runs. Building Sound anew for each entry keeps
  // one fault from reaching the next test.
  std::vector<std::string> want = GetParam().breakIt(s, db);
  vrtest::RecordReports recording;
  // V_Create_object puts its object behind the root without changing db->objects, so the head is
  // taken over here. For the other entries this changes nothing.
  db->objects = V_Get_root()->next;
  const int result = GetParam().stage == 350
                         ? DBG_vr_data_consistent("r2vtool/source/rastmap", 77, db)
                         : DBG_vr_data_consistent_stage(db, GetParam().stage);
  EXPECT_EQ(result, 0);
  std::vector<std::string> got = dbgLines();
  // The expected lines may come in any order, so both lists are sorted. Repeated lines stay in,
  // which means that an entry given once instead of twice still fails the test.
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
  // Logged, never handed to the handler: the run goes on.
  EXPECT_TRUE(vrtest::reports().empty());
  EXPECT_EQ(vrLastErrorCode, 0);
  // Only the call with a file and a line can name the place it was made from, so the text is
  // looked for in that case alone.
  if (GetParam().stage == 350) {
    EXPECT_NE(
        log().find(
            " in r2vtool/source/rastmap, line 77 (warning level)\n"
            "     Error found in call to DBG_vr_data_consistent \nat indicated file and line\n"),
        std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenDatabase, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<Broken>& param) {
                           return param.param.name;
                         });

TEST_F(ConsistencyCheck, EntriesAreAdvisoryLinesOfTheLog) {
  Sound s;
  s.a->width = 4;
  EXPECT_EQ(DBG_vr_data_consistent("engine/test", 1, db), 0);
  // The line number is left open, because it moves whenever the source of the check is edited.
  EXPECT_NE(log().find(" in cr2vlib/source/vrdebug, line "), std::string::npos);
  EXPECT_NE(
      log().find(" (advisory level)\n     DBG: record " + hex(s.a) + " has invalid width 0x4\n"),
      std::string::npos);
}

TEST_F(ConsistencyCheck, StageSeparatesEarlyFromLateReferenceCounts) {
  Sound s;
  // Gives the loop a third reference at c, one more than its two ends need.
  V_Add_topo_ref(s.c, s.loop);
  EXPECT_EQ(DBG_vr_data_consistent_stage(db, 215), 1);
  EXPECT_EQ(DBG_vr_data_consistent_stage(db, 350), 1);
  EXPECT_EQ(DBG_vr_data_consistent_stage(db, 214), 0);
  // The log gathers the entries of all three calls, so a single line also proves that the two
  // later stages wrote nothing.
  EXPECT_EQ(dbgLines().size(), 1u);
}

TEST_F(ConsistencyCheck, ChainAndTopologyChecksAlone) {
  Sound s;
  V_Remove_topo_references(s.c, s.arc);
  // The arc's reference is moved from c to a, where it has no end. DBG_Check_topology works from
  // what the junctions list, so it reports the reference at a but not the one that c lacks.
  V_Add_topo_ref(s.a, s.arc);
  EXPECT_EQ(DBG_Check_chains(), 1);
  EXPECT_EQ(DBG_Check_topology(), 0);
  EXPECT_EQ(dbgLines(), std::vector<std::string>{"DBG: link " + hex(s.arc) +
                                                 " does not point back to junction " + hex(s.a)});
  // New links go to the head of the list, so the proper predecessor of l3 is m1, the next line
  // made. The chain check now fails although the topology fault before it did not disturb it.
  s.l3->prev = s.l1;
  EXPECT_EQ(DBG_Check_chains(), 0);
}

TEST_F(ConsistencyCheck, AReferenceReaderForJunctionsOnly) {
  Sound s;
  // The slots follow the order in which Sound made its lines.
  EXPECT_EQ(DBG_Get_topo_ref(s.n, 1), s.l3);
  EXPECT_EQ(DBG_Get_topo_ref(s.b, 0), s.l1);
  try {
    // A line has no reference slots, so the call has to end in a vrError. If it returns,
    // ADD_FAILURE marks the test as failed, since no exception would be there to catch.
    DBG_Get_topo_ref(s.l1, 0);
    ADD_FAILURE() << "returned";
  } catch (const vrError& e) {
    EXPECT_STREQ(e.what(), "Error: DBG_Get_topo_ref(): default case : Internal Error 57");
  }
}

}  // namespace
