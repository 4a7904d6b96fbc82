// The BLOCKS and ENTITIES sections. Entities of model space and of the
// first paper space go to ENTITIES, every other block's between its BLOCK and
// ENDBLK. Sub-entities (vertices, attributes, the closing SEQEND) are parts
// of their entity's record in the database and get handles of their own here.
#include "host/db/block.h"
#include "host/db/entgroups.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/dxf/entityform.h"
#include "host/dxf/writecontext.h"

#include <numbers>

namespace host::dxf {

namespace {

// Writes each entity as its start, common groups, kind groups and extended data, followed by its
// sub-entities, which get no extended data. The block table is walked for BLOCKS and the two
// spaces for ENTITIES, and both walks send entities through writeBlockEntities, so one filter
// decides what goes out. That filter asks the context which ids are written, so the choice must
// have been made before. Angles change from radians to degrees on the way.
constexpr double kDegrees = 180.0 / std::numbers::pi;

// own is null for the entity itself. For a sub-entity it is that part's list, and the function
// stops after the layer, so linetype, colour and the other properties are not repeated.
void writeCommon(WriteContext &c, const Entity &e, bool paperSpace, const GroupList *own) {
  c.out.text(100, "AcDbEntity");
  if (paperSpace) c.out.integer(67, 1);
  // A sub-entity's list may carry its own layer; else it takes its entity's.
  const Group *layer = own ? findGroup(*own, 8) : nullptr;
  writeText(c, 8, layer ? layer->asString() : e.layer());
  if (own) return;
  // From here on a property is written only when it differs from its default. The by-layer
  // linetype is recognised in two spellings.
  if (e.linetype() != "BYLAYER" && e.linetype() != "ByLayer") writeText(c, 6, e.linetype());
  if (e.colorIndex() != kColorByLayer) c.out.integer(62, e.colorIndex());
  if (e.lineWeight() != kLineWeightByLayer) c.out.integer(370, e.lineWeight());
  if (e.linetypeScale() != 1.0) c.out.real(48, e.linetypeScale());
  if (!e.visible()) c.out.integer(60, 1);
}

// The kind's groups after the common ones: markers, points, angles.
void writeKindGroups(WriteContext &c, const std::string &type, const GroupList &list) {
  GroupList kind;
  kind.reserve(list.size());
  // The type and layer are already written by writeObjectStart and writeCommon, and would
  // otherwise appear twice.
  for (const Group &g : list)
    if (g.code != 0 && g.code != 8 && g.code != -1) kind.push_back(g);
  // Counts the groups seen per code, so that isPoint2d can tell a hatch's first 10 from later
  // ones. Codes outside the array use index 0, which does no harm because the index matters only
  // for code 10.
  int counts[1100] = {};
  for (const Group &g : withSubclassMarkers(type, kind)) {
    const int index = g.code >= 0 && g.code < 1100 ? counts[g.code]++ : 0;
    // Decided by code and value kind, whatever the entity type: a stored pi/2 under 50 is written
    // as 90.
    if (isAngleCode(g.code) && (g.isReal() || g.isInt())) {
      c.out.real(g.code, g.asReal() * kDegrees);
    } else {
      writeGroup(c, g, g.isPoint() && isPoint2d(type, g.code, index));
    }
  }
}

} // namespace

void writeEntity(WriteContext &c, const Entity &e, uint64_t owner, bool paperSpace) {
  const GroupList list = entityToGroups(e.data());
  const std::string type = e.kindName();
  writeObjectStart(c, type.c_str(), e.id().value, &e, owner);
  writeCommon(c, e, paperSpace, nullptr);
  writeKindGroups(c, type, list);
  writeXdata(c, e);
  const size_t subs = subEntityCount(e.data());
  // Asks for one part more than subs, which leaves room for the closing SEQEND. An entity without
  // parts writes none, and a part without a group 0 is skipped.
  for (size_t i = 0; subs > 0 && i <= subs; ++i) {
    const GroupList sub = subEntityToGroups(e.data(), i);
    const Group *subType = findGroup(sub, 0);
    if (!subType) continue;
    const std::string name = subType->asString();
    // Sub-entities have no database id, so each save draws handles for them; their owner is the
    // entity, not the block.
    writeObjectStart(c, name.c_str(), c.newHandle(), nullptr, e.id().value);
    writeCommon(c, e, paperSpace, &sub);
    writeKindGroups(c, name, sub);
  }
}

namespace {

void writeBlockEntities(WriteContext &c, const BlockRecord &b, bool paperSpace) {
  for (ObjectId id : b.entities()) {
    if (!c.isWritten(id)) continue;
    if (auto *e = dynamic_cast<const Entity *>(c.db.peek(id))) writeEntity(c, *e, b.id().value, paperSpace);
  }
}

void writeBlock(WriteContext &c, const BlockRecord &b) {
  // The two spaces still get a BLOCK and ENDBLK pair, but their entities are left to the ENTITIES
  // section. Writing them here too would put the same handles in the file twice.
  const bool layout = b.id() == c.db.modelSpaceId() || b.id() == c.db.paperSpaceId();
  const bool paper = b.id() == c.db.paperSpaceId();
  // BLOCK and ENDBLK have no database object behind them, hence the fresh handles; both name the
  // block record as owner.
  writeObjectStart(c, "BLOCK", c.newHandle(), nullptr, b.id().value);
  c.out.text(100, "AcDbEntity");
  if (paper) c.out.integer(67, 1);
  c.out.text(8, "0");
  c.out.text(100, "AcDbBlockBegin");
  writeText(c, 2, b.name());
  c.out.integer(70, b.isAnonymous() ? 1 : 0);
  c.out.point(10, b.origin);
  writeText(c, 3, b.name());
  c.out.text(1, "");
  if (!b.description.empty()) writeText(c, 4, b.description);
  if (!layout) writeBlockEntities(c, b, false);
  writeObjectStart(c, "ENDBLK", c.newHandle(), nullptr, b.id().value);
  c.out.text(100, "AcDbEntity");
  if (paper) c.out.integer(67, 1);
  c.out.text(8, "0");
  c.out.text(100, "AcDbBlockEnd");
}

} // namespace

// Both section frames are written even if the block table or a space cannot be found; the section
// is then empty.
void writeBlocksAndEntities(WriteContext &c) {
  std::vector<ObjectId> blocks;
  if (auto *table = dynamic_cast<const SymbolTable *>(c.db.peek(c.db.tableId(TableKind::Block))))
    for (ObjectId r : table->records())
      if (c.isWritten(r)) blocks.push_back(r);
  c.out.text(0, "SECTION");
  c.out.text(2, "BLOCKS");
  for (ObjectId id : blocks) {
    if (auto *b = dynamic_cast<const BlockRecord *>(c.db.peek(id))) writeBlock(c, *b);
  }
  c.out.text(0, "ENDSEC");
  c.out.text(0, "SECTION");
  c.out.text(2, "ENTITIES");
  for (ObjectId space : {c.db.modelSpaceId(), c.db.paperSpaceId()}) {
    if (auto *b = dynamic_cast<const BlockRecord *>(c.db.peek(space)))
      writeBlockEntities(c, *b, space == c.db.paperSpaceId());
  }
  c.out.text(0, "ENDSEC");
}

} // namespace host::dxf
