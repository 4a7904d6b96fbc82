// Building runs in phases so that a reference can point forwards in the file:
// tables, blocks and entities, then objects, then extension dictionaries,
// dictionary entries, reactors and extended data, and last the references
// that had no id yet when their object was made (images to definitions,
// draw order, styles of linetypes and dimension styles).
#include "host/dxf/builder.h"

#include "host/db/block.h"
#include "host/db/dictionary.h"
#include "host/db/entgroups.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/imagedef.h"
#include "host/db/symtab.h"
#include "host/db/sysvars.h"
#include "host/dxf/entityform.h"
#include "host/dxf/error.h"
#include "host/dxf/recordfields.h"

#include <charconv>
#include <map>
#include <numbers>
#include <set>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>

namespace host::dxf {

namespace {

// Turns the parsed groups of one drawing file into a new Database. Table records, entities and
// objects made from the file are passed to map(), which files the new id under the file's handle
// in ids_ and keeps it with its source in made_; later phases walk made_ to add what depends on
// other handles. Work that must wait for an id is queued in images_, fixups_, sortents_ and
// recordRefs_, and one phase drains each queue. What the drawing cannot do without throws through
// fail(), while lesser trouble ends as a warning.
constexpr double kRadians = std::numbers::pi / 180.0;

// Types that go through listForm() and groupsToEntity(); entities() hands any other type to
// skip(). VERTEX, ATTRIB and SEQEND are absent because they are taken in with the entity they
// follow.
const std::set<std::string> kEntityKinds = {"POINT",  "LINE",     "RAY",        "XLINE",  "ARC",    "CIRCLE",
                                            "ELLIPSE", "SPLINE",  "SOLID",      "TRACE",  "TEXT",   "MTEXT",
                                            "ATTDEF", "INSERT",   "POLYLINE",   "LWPOLYLINE", "HATCH", "LEADER",
                                            "SHAPE",  "TOLERANCE", "DIMENSION", "IMAGE"};

std::string hex(uint64_t h) {
  char buf[20];
  // A 64-bit value has at most 16 digits in base 16, so 20 bytes suffice and ec needs no check.
  // to_chars writes lower case, hence the loop below: 2748 gives "abc", then "ABC".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, h, 16);
  (void)ec;
  std::string s(buf, end);
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Holds the state of one build. It keeps references to the parsed file, its name and the warning
// list, and pointers into the parsed objects, so the ParsedFile must outlive it and stay unchanged
// while run() works.
class Builder {
public:
  Builder(const ParsedFile &file, const std::string &name, std::vector<std::string> *warnings)
      : file_(file), name_(name), warnings_(*warnings), db_(std::make_unique<Database>()) {
    db_->setUndoRecording(false);
    for (const FileObject &o : file_.objects) {
      if (o.handle) objectsByHandle_[o.handle] = &o;
    }
    collectExtensionDictionaries();
  }

  // The order of the calls matters: objects() makes the owners before extensionDictionaries()
  // needs them, dictionaryEntries() follows so that extension dictionaries get their entries too,
  // and flushSkipped() comes last, when the counts are complete. It can run once only, since it
  // moves db_ out. When a phase throws, db_ goes down with the Builder and the caller gets no
  // half-built drawing.
  std::unique_ptr<Database> run() {
    tables();
    header(); // after the tables its current layer, linetype and styles name
    blocks();
    entities(file_.entities, {}, true);
    objects();
    extensionDictionaries();
    dictionaryEntries();
    reactorsAndXdata();
    images();
    entityFixups();
    drawOrder();
    recordReferences();
    flushSkipped();
    db_->setUndoRecording(true);
    return std::move(db_);
  }

private:
  [[noreturn]] void fail(int line, const std::string &why) { throw DxfError(line, why); }
  // Once the list holds 200 entries further warnings are dropped; the summaries from
  // flushSkipped() fall under the same limit.
  void warn(int line, const std::string &why) {
    if (warnings_.size() < 200) warnings_.push_back(formatError(name_, line, why));
  }
  // Left-out kinds are told once each, with how many there were.
  void skip(const FileObject &o, const char *what) {
    // The first access creates the pair as {0, 0}, so only the first object sets the line. Three
    // HELIX entities end as one key "entity HELIX" with count 3 and the line of the first.
    auto &[count, line] = skipped_[std::string(what) + " " + o.type];
    if (count++ == 0) line = o.line;
  }
  void flushSkipped() {
    for (const auto &[what, entry] : skipped_)
      warn(entry.second, what + " is not modelled and is left out (" + std::to_string(entry.first) +
                             " in the file, the first here)");
  }

  // Gives the null id for an unknown handle and also for handle 0, which is kept out of ids_.
  // Callers read null as "not made yet", so the answer depends on the phase that asks.
  ObjectId idOf(uint64_t handle) const {
    auto it = ids_.find(handle);
    return it == ids_.end() ? ObjectId{} : it->second;
  }
  // A later call with the same handle replaces the earlier id. With a null o the handle can be
  // resolved, but the thing stays out of made_ and so gets no extension dictionary, reactors or
  // extended data from the file, as with the tables themselves.
  void map(uint64_t handle, ObjectId id, const FileObject *o) {
    if (handle) ids_[handle] = id;
    if (o) made_.emplace_back(id, o);
  }
  // The groups with every handle turned into an id; *unresolved counts those
  // with no id (yet).
  // keepUnresolved leaves the file's handle where no id is known yet.
  GroupList resolved(const GroupList &groups, int *unresolved, bool keepUnresolved = false) const {
    GroupList out = groups;
    for (Group &g : out) {
      if (auto *h = std::get_if<ObjectId>(&g.value)) {
        const ObjectId id = idOf(h->value);
        // Handle 0 means no reference and is not counted; only a non-zero handle without an id is.
        if (!id && h->value && unresolved) ++*unresolved;
        if (id || !keepUnresolved) g.value = id;
      }
    }
    return out;
  }

  // --- header ------------------------------------------------------------
  void header() {
    SysVars &vars = db_->sysVars();
    for (const HeaderVariable &v : file_.header) {
      const SysVarInfo *info = vars.info(v.name);
      // Variables the database does not know, or that come without a value, are passed over
      // without a warning. ACADVER and HANDSEED describe the file rather than the drawing.
      if (!info || v.values.empty() || v.name == "ACADVER" || v.name == "HANDSEED") continue;
      Group g = v.values[0];
      if (v.name == "CECOLOR" && g.isInt())
        g = Group(62, g.asInt() == 256 ? std::string("BYLAYER") : g.asInt() == 0 ? std::string("BYBLOCK") : std::to_string(g.asInt()));
      SysVarValue value;
      bool ok = true;
      if (std::holds_alternative<std::int64_t>(info->value)) {
        // An integer variable also takes a real that is whole: 2.0 gives 2, while 2.5 clears ok
        // and ends in the warning below.
        ok = g.isInt() || (g.isReal() && g.asReal() == std::floor(g.asReal()) && std::fabs(g.asReal()) < 9e15);
        value = g.isInt() ? g.asInt() : static_cast<std::int64_t>(g.asReal());
      } else if (std::holds_alternative<double>(info->value)) {
        ok = g.isReal() || g.isInt();
        value = g.asReal();
      } else if (std::holds_alternative<std::string>(info->value)) {
        ok = g.isString();
        value = g.asString();
      } else if (std::holds_alternative<Point2d>(info->value)) {
        ok = g.isPoint();
        value = Point2d{g.asPoint().x, g.asPoint().y};
      } else {
        ok = g.isPoint();
        value = g.asPoint();
      }
      if (!ok || vars.setInternal(v.name, value) != Es::Ok)
        warn(v.line, "header variable $" + v.name + " has a value the drawing cannot take; its default is kept");
    }
  }

  // --- tables ------------------------------------------------------------
  void tables() {
    static const std::map<std::string, std::pair<TableKind, const char *>> kinds = {
        {"VPORT", {TableKind::Vport, "VPORT"}},       {"LTYPE", {TableKind::Linetype, "LTYPE"}},
        {"LAYER", {TableKind::Layer, "LAYER"}},       {"STYLE", {TableKind::Style, "STYLE"}},
        {"UCS", {TableKind::Ucs, "UCS"}},             {"APPID", {TableKind::AppId, "APPID"}},
        {"DIMSTYLE", {TableKind::DimStyle, "DIMSTYLE"}}, {"BLOCK_RECORD", {TableKind::Block, "BLOCK_RECORD"}}};
    // Linetypes before layers, styles before linetypes' shapes: by kind, not file order.
    for (const char *order : {"APPID", "STYLE", "LTYPE", "LAYER", "VPORT", "UCS", "DIMSTYLE", "BLOCK_RECORD"}) {
      for (const FileTable &t : file_.tables) {
        if (t.name != order) continue;
        const auto &[kind, recordType] = kinds.at(t.name);
        map(t.handle, db_->tableId(kind), nullptr);
        for (const FileObject &r : t.records) {
          if (r.type != recordType) {
            skip(r, "table record");
            continue;
          }
          record(kind, r);
        }
      }
    }
    for (const FileTable &t : file_.tables)
      if (!kinds.count(t.name))
        for (const FileObject &r : t.records) skip(r, "table record");
  }

  // Fills the record the database already has under that name, or else adds a new one. A name
  // given twice therefore lands in one record, filled a second time, and both handles lead to its
  // id.
  void record(TableKind kind, const FileObject &r) {
    const Group *nameGroup = findGroup(r.groups, 2);
    if (!nameGroup || nameGroup->asString().empty()) fail(r.line, r.type + " record without a name (group 2)");
    const std::string &name = nameGroup->asString();
    ObjectId id;
    if (db_->getRecord(kind, name, &id) == Es::Ok) {
      auto open = db_->open(id, OpenMode::ForWrite);
      if (!open) fail(r.line, "the " + r.type + " record " + name + " cannot be changed");
      fillRecord(*open, r, kRadians);
    } else {
      std::unique_ptr<DbObject> rec = newRecord(kind, name);
      fillRecord(*rec, r, kRadians);
      if (Es es = db_->addRecord(kind, std::move(rec), &id); es != Es::Ok)
        fail(r.line, "the " + r.type + " record " + name + " cannot be added: " + statusText(es));
    }
    map(r.handle, id, &r);
    // Queued for recordReferences(), which resolves the handles of these two kinds after the other
    // phases have filled ids_.
    if (kind == TableKind::Linetype || kind == TableKind::DimStyle) recordRefs_.emplace_back(id, &r);
  }

  void recordReferences() {
    for (const auto &[id, r] : recordRefs_) {
      auto open = db_->open(id, OpenMode::ForWrite);
      if (open) fillRecordReferences(*open, resolved(r->groups, nullptr));
    }
  }

  // --- blocks and entities ----------------------------------------------
  void blocks() {
    // Works in two passes: all block records are made before any contents, so a block reference
    // inside one block can name a block further down the file. ids runs parallel to file_.blocks,
    // because each turn of the first loop either adds one id or throws.
    std::vector<ObjectId> ids;
    for (const FileBlock &b : file_.blocks) {
      const Group *nameGroup = findGroup(b.begin.groups, 2);
      if (!nameGroup || nameGroup->asString().empty()) fail(b.begin.line, "BLOCK without a name (group 2)");
      const std::string &name = nameGroup->asString();
      ObjectId id;
      if (db_->blockId(name, &id) != Es::Ok) {
        if (Es es = db_->addRecord(TableKind::Block, newRecord(TableKind::Block, name), &id); es != Es::Ok)
          fail(b.begin.line, "the block " + name + " cannot be added: " + statusText(es));
      }
      auto open = db_->open<BlockRecord>(id, OpenMode::ForWrite);
      if (!open) fail(b.begin.line, "the block " + name + " cannot be changed");
      if (const Group *base = findGroup(b.begin.groups, 10)) open->origin = base->asPoint();
      if (const Group *d = findGroup(b.begin.groups, 4)) open->description = d->asString();
      ids.push_back(id);
    }
    for (size_t i = 0; i < file_.blocks.size(); ++i) entities(file_.blocks[i].entities, ids[i], false);
  }

  // The list form: group 0, the kind's groups with angles in radians.
  // An image keeps its definition's handle: the link is made once the
  // definition exists.
  GroupList listForm(const FileObject &o, int *unresolved) const {
    GroupList list;
    list.reserve(o.groups.size() + 1);
    list.emplace_back(0, o.type);
    for (const Group &g : resolved(o.groups, unresolved, o.type == "IMAGE")) {
      if (isAngleCode(g.code) && g.isReal()) list.emplace_back(g.code, g.asReal() * kRadians);
      else list.push_back(g);
    }
    return list;
  }

  // Walks by index because a complex entity also consumes the entries after it. With bySpace the
  // owner is chosen for each entity by group 67; otherwise block is the owner and group 67 is not
  // looked at.
  void entities(const std::vector<FileObject> &list, ObjectId block, bool bySpace) {
    for (size_t i = 0; i < list.size(); ++i) {
      const FileObject &o = list[i];
      if (o.type == "VERTEX" || o.type == "ATTRIB" || o.type == "SEQEND") {
        warn(o.line, o.type + " outside a polyline or block reference is left out");
        continue;
      }
      const bool known = kEntityKinds.count(o.type) != 0;
      int unresolved = 0;
      GroupList head = known ? listForm(o, &unresolved) : GroupList{};
      // The sub-entities of a complex entity up to its SEQEND.
      std::vector<const FileObject *> subs;
      const Group *follows = findGroup(o.groups, 66);
      // A null subType means that nothing follows. For a type that is not modelled, a non-zero
      // group 66 gives the empty string, which accepts any type up to SEQEND, so the followers are
      // left out together with their entity.
      const char *subType = known ? subEntityTypeExpected(head)
                                  : (follows && follows->asInt() != 0 ? "" : nullptr);
      if (subType) {
        size_t j = i + 1;
        for (; j < list.size() && list[j].type != "SEQEND"; ++j) {
          if (*subType && list[j].type != subType)
            fail(list[j].line, o.type + " of line " + std::to_string(o.line) + " is followed by " + list[j].type +
                                   " before its SEQEND");
          subs.push_back(&list[j]);
        }
        if (j == list.size()) fail(o.line, o.type + " without its SEQEND");
        // Leaves i on the SEQEND, and the loop's ++i steps past it. A POLYLINE at 4 with vertices
        // at 5 to 7 has its SEQEND at 8, and the walk goes on at 9.
        i = j;
      }
      if (!known) {
        skip(o, "entity");
        continue;
      }
      entity(o, head, subs, unresolved, bySpace ? (paperSpace(o) ? db_->paperSpaceId() : db_->modelSpaceId()) : block);
    }
  }

  static bool paperSpace(const FileObject &o) {
    const Group *g = findGroup(o.groups, 67);
    return g && g->asInt() != 0;
  }

  void entity(const FileObject &o, const GroupList &head, const std::vector<const FileObject *> &subs,
              int unresolved, ObjectId block) {
    EntityData data;
    std::string why;
    if (!groupsToEntity(head, &data, &why)) fail(o.line, o.type + ": " + why);
    for (const FileObject *s : subs) {
      if (!appendSubEntity(data, listForm(*s, &unresolved), &why)) fail(s->line, s->type + ": " + why);
    }
    uint64_t imageDef = 0, imageReactor = 0;
    if (auto *image = std::get_if<ImageData>(&data)) {
      // The link to the definition is made again once the definition exists.
      const Group *def = findGroup(o.groups, 340);
      const Group *reactor = findGroup(o.groups, 360);
      imageDef = def && def->isId() ? def->asId().value : 0;
      imageReactor = reactor && reactor->isId() ? reactor->asId().value : 0;
      if (!imageDef) fail(o.line, "IMAGE without its image definition (group 340)");
      // The list form may still carry raw file handles here, which mean nothing as ids of this
      // database, so both links are cleared before the entity is added.
      image->definition = {};
      image->reactor = {};
    }
    // data is not moved from, because refusedEntity() reads the block name from it when the append
    // fails.
    auto ent = std::make_unique<Entity>(data);
    properties(*ent, o);
    ObjectId id;
    if (Es es = db_->appendEntity(std::move(ent), block, &id); es != Es::Ok) refusedEntity(o, data, es);
    map(o.handle, id, &o);
    if (imageDef) images_.push_back({id, imageDef, imageReactor, o.line});
    else if (unresolved > 0) fixups_.push_back({id, &o, subs});
  }

  // The block name stays empty for anything but block references and dimensions. That is why
  // KeyNotFound is put down to an undefined block only when there is a name; other cases get the
  // plain status text.
  [[noreturn]] void refusedEntity(const FileObject &o, const EntityData &data, Es es) {
    std::string block;
    if (auto *r = std::get_if<BlockReferenceData>(&data)) block = r->blockName;
    if (auto *d = std::get_if<DimensionData>(&data)) block = d->blockName;
    if (es == Es::SelfReference) fail(o.line, o.type + " of block " + block + " makes a cycle of block references");
    if (es == Es::KeyNotFound && !block.empty())
      fail(o.line, o.type + " names block " + block + ", which the file does not define");
    fail(o.line, o.type + " cannot be added: " + statusText(es));
  }

  // Nothing here refuses the file: a missing layer is made, and a linetype, colour, line weight or
  // scale that cannot be set costs only a warning.
  void properties(Entity &e, const FileObject &o) {
    if (const Group *g = findGroup(o.groups, 8); g && !g->asString().empty()) {
      const std::string &layer = g->asString();
      if (!db_->hasRecord(TableKind::Layer, layer)) {
        // Layers an entity names but the table lacks are made as a new drawing would.
        if (db_->addRecord(TableKind::Layer, newRecord(TableKind::Layer, layer)) != Es::Ok)
          warn(o.line, "layer " + layer + " cannot be made; the entity goes to layer 0");
      }
      if (e.setLayer(layer) != Es::Ok) e.setLayer("0");
    }
    if (const Group *g = findGroup(o.groups, 6)) {
      if (!db_->hasRecord(TableKind::Linetype, g->asString()) || e.setLinetype(g->asString()) != Es::Ok)
        warn(o.line, "linetype " + g->asString() + " is not in the file; BYLAYER is used");
    }
    if (const Group *g = findGroup(o.groups, 62); g && e.setColorIndex(static_cast<int>(g->asInt())) != Es::Ok)
      warn(o.line, "colour " + std::to_string(g->asInt()) + " is not a colour index; BYLAYER is used");
    if (const Group *g = findGroup(o.groups, 370); g && e.setLineWeight(static_cast<int>(g->asInt())) != Es::Ok)
      warn(o.line, "line weight " + std::to_string(g->asInt()) + " is refused; BYLAYER is used");
    if (const Group *g = findGroup(o.groups, 48); g && e.setLinetypeScale(g->asReal()) != Es::Ok)
      warn(o.line, "linetype scale refused; 1 is used");
    if (const Group *g = findGroup(o.groups, 60)) e.setVisible(g->asInt() == 0);
  }

  // --- objects -------------------------------------------------------------
  void collectExtensionDictionaries() {
    // Runs in the constructor, before anything is made, because objects() must know which
    // dictionaries are extension dictionaries. Those are created through their owner and must not
    // be added a second time.
    const auto note = [&](const FileObject &o) {
      if (o.extensionDictionary) extensionDicts_.insert(o.extensionDictionary);
    };
    for (const FileTable &t : file_.tables)
      for (const FileObject &r : t.records) note(r);
    for (const FileBlock &b : file_.blocks)
      for (const FileObject &e : b.entities) note(e);
    for (const FileObject &e : file_.entities) note(e);
    for (const FileObject &o : file_.objects) note(o);
  }

  // The named-object dictionary is the first object; its entries that a
  // fresh drawing has already become those entries.
  void namedObjects() {
    if (file_.objects.empty()) return;
    const FileObject &nod = file_.objects.front();
    if (nod.type != "DICTIONARY") fail(nod.line, "the first object is not the named-object dictionary");
    // This makes objects() pass over the first object, while dictionaryEntries() still reads its
    // groups through made_.
    map(nod.handle, db_->namedObjectsDictionaryId(), &nod);
    auto *dict = dynamic_cast<const Dictionary *>(db_->peek(db_->namedObjectsDictionaryId()));
    std::string key;
    for (const Group &g : nod.groups) {
      if (g.code == 3) key = g.asString();
      if ((g.code != 350 && g.code != 360) || !g.isId()) continue;
      const uint64_t h = g.asId().value;
      if (strcasecmp(key.c_str(), "ACAD_LAYOUT") == 0) {
        layoutDict_ = h; // layouts are made again on save
        continue;
      }
      const ObjectId existing = dict ? dict->find(key) : ObjectId{};
      auto found = objectsByHandle_.find(h);
      if (!existing || found == objectsByHandle_.end()) continue;
      const char *kind = db_->kindOf(existing);
      // The types must agree before the file's object is equated with the one already there;
      // otherwise the handle would lead to an object of another kind.
      if (kind && found->second->type == kind) map(h, existing, found->second);
    }
  }

  void objects() {
    namedObjects();
    for (const FileObject &o : file_.objects) {
      // namedObjects() has given ids to objects the database already holds, and these must not be
      // added again. Of them only RASTERVARIABLES is filled here; a dictionary gets its entries in
      // dictionaryEntries().
      if (o.handle && idOf(o.handle)) {
        if (o.type == "RASTERVARIABLES") fillExisting(o);
        continue;
      }
      // The second test protects objects without a handle: layoutDict_ stays 0 when no layout
      // dictionary was found, and 0 would match them.
      if (o.handle == layoutDict_ && layoutDict_) continue;
      if (o.type == "DICTIONARY" || o.type == "ACDBDICTIONARYWDFLT") {
        if (extensionDicts_.count(o.handle)) continue; // made by its owner
        add(std::make_unique<Dictionary>(), o);
      } else if (o.type == "XRECORD") {
        auto x = std::make_unique<Xrecord>();
        // The groups still carry the file's handles; reactorsAndXdata() turns them into ids later.
        x->data = o.groups;
        // The cloning flag opens the subclass; the rest is the record's data.
        if (!x->data.empty() && x->data.front().code == 280) x->data.erase(x->data.begin());
        xrecords_.push_back(&o);
        add(std::move(x), o);
      } else if (o.type == "IMAGEDEF") {
        auto d = std::make_unique<ImageDef>();
        fillImageDef(*d, o);
        add(std::move(d), o);
      } else if (o.type == "RASTERVARIABLES") {
        auto v = std::make_unique<RasterVariables>();
        fillRasterVariables(*v, o);
        add(std::move(v), o);
      } else if (o.type == "IMAGEDEF_REACTOR") {
        imageReactors_.insert(o.handle); // made again by linking the image
      } else if (o.type == "SORTENTSTABLE") {
        sortents_.push_back(&o);
      } else if (o.type != "LAYOUT") {
        skip(o, "object");
      }
    }
  }

  void add(std::unique_ptr<DbObject> obj, const FileObject &o) {
    ObjectId id;
    if (Es es = db_->addObject(std::move(obj), {}, &id); es != Es::Ok)
      fail(o.line, o.type + " cannot be added: " + statusText(es));
    map(o.handle, id, &o);
  }

  void fillExisting(const FileObject &o) {
    auto open = db_->open<RasterVariables>(idOf(o.handle), OpenMode::ForWrite);
    if (open) fillRasterVariables(*open, o);
  }

  void extensionDictionaries() {
    // map() appends to made_ inside this loop, so it counts by index and copies the pair; an
    // iterator or reference could dangle when the vector grows. The loop also reaches the
    // dictionaries added on the way, so an extension dictionary that has one of its own is handled
    // too.
    for (size_t i = 0; i < made_.size(); ++i) {
      const auto [id, o] = made_[i];
      if (!o->extensionDictionary || idOf(o->extensionDictionary)) continue;
      auto open = db_->open(id, OpenMode::ForWrite);
      ObjectId dict;
      if (!open || open->createExtensionDictionary(&dict) != Es::Ok) {
        warn(o->line, "the extension dictionary of " + o->type + " cannot be made");
        continue;
      }
      auto found = objectsByHandle_.find(o->extensionDictionary);
      // With its parsed object found, the dictionary joins made_ and dictionaryEntries() fills it;
      // otherwise only its handle becomes known.
      map(o->extensionDictionary, dict, found == objectsByHandle_.end() ? nullptr : found->second);
    }
  }

  void dictionaryEntries() {
    for (const auto &[id, o] : made_) {
      if (o->type != "DICTIONARY" && o->type != "ACDBDICTIONARYWDFLT") continue;
      auto dict = db_->open<Dictionary>(id, OpenMode::ForWrite);
      if (!dict) continue;
      std::string key;
      for (const Group &g : o->groups) {
        if (g.code == 3) key = g.asString();
        if ((g.code != 350 && g.code != 360) || !g.isId()) continue;
        const ObjectId entry = idOf(g.asId().value);
        if (!entry || entry == id) continue; // an entry left out
        const ObjectId there = dict->find(key);
        if (there == entry) continue;
        if (there) {
          warn(o->line, "dictionary key " + key + " is given twice; the first is kept");
          continue;
        }
        if (Es es = dict->setAt(key, entry); es != Es::Ok)
          warn(o->line, "dictionary entry " + key + " cannot be set: " + statusText(es));
      }
    }
  }

  void reactorsAndXdata() {
    for (const auto &[id, o] : made_) {
      // Looks first whether there is anything to do, so an object without known reactors, extended
      // data or record data is not opened for writing.
      bool reactors = false;
      for (uint64_t r : o->reactors) reactors |= idOf(r) && !imageReactors_.count(r);
      if (!reactors && o->xdata.empty() && !isXrecord(o)) continue;
      auto open = db_->open(id, OpenMode::ForWrite);
      if (!open) continue;
      for (uint64_t r : o->reactors) {
        const ObjectId rid = idOf(r);
        if (!rid || imageReactors_.count(r)) continue;
        // Keeps a reactor from being attached twice when the file repeats it or the object already
        // has it.
        const auto &have = open->persistentReactors();
        if (std::find(have.begin(), have.end(), rid) == have.end()) open->addPersistentReactor(rid);
      }
      for (const auto &[app, groups] : o->xdata) {
        if (!db_->hasRecord(TableKind::AppId, app)) db_->addRecord(TableKind::AppId, newRecord(TableKind::AppId, app));
        if (open->setXdata(app, resolved(groups, nullptr)) != Es::Ok)
          warn(o->line, "extended data of " + app + " cannot be kept");
      }
      if (auto *x = dynamic_cast<Xrecord *>(open.get())) x->data = resolved(x->data, nullptr);
    }
  }
  bool isXrecord(const FileObject *o) const { return o->type == "XRECORD"; }

  void images() {
    for (const ImageLink &l : images_) {
      const ObjectId def = idOf(l.definition);
      // The cast also refuses a handle that leads to something other than an ImageDef.
      if (!def || !dynamic_cast<const ImageDef *>(db_->peek(def)))
        fail(l.line, "IMAGE refers to image definition " + hex(l.definition) + ", which the file does not hold");
      ObjectId reactor;
      if (Es es = db_->linkImage(l.image, def, &reactor); es != Es::Ok)
        fail(l.line, std::string("IMAGE cannot be linked to its definition: ") + statusText(es));
      if (l.reactor && !idOf(l.reactor)) ids_[l.reactor] = reactor;
    }
  }

  void entityFixups() {
    // Builds the data again from the parsed groups, now that the objects have ids, and puts it in
    // place of what entity() stored. Handles still unknown become null ids. If the groups are
    // rejected this time, the entity keeps its first data.
    for (const Fixup &f : fixups_) {
      EntityData data;
      std::string why;
      if (!groupsToEntity(listForm(*f.object, nullptr), &data, &why)) continue;
      for (const FileObject *s : f.subs) appendSubEntity(data, listForm(*s, nullptr), &why);
      auto open = db_->open<Entity>(f.id, OpenMode::ForWrite);
      if (open) open->setData(data);
    }
  }

  void drawOrder() {
    for (const FileObject *o : sortents_) {
      ObjectId block;
      std::vector<std::pair<ObjectId, std::uint64_t>> pairs;
      ObjectId entity;
      for (const Group &g : o->groups) {
        if (g.code == 330 && g.isId()) block = idOf(g.asId().value);
        if (g.code == 331 && g.isId()) entity = idOf(g.asId().value);
        // A pair is a group 331 followed by a group 5. An entity that was left out gives a null
        // id, and entity is cleared after each pair, so a group 5 without a known entity before it
        // is ignored: known 331, 5, unknown 331, 5 yields one pair.
        if (g.code == 5 && entity) {
          pairs.emplace_back(entity, static_cast<std::uint64_t>(g.asInt()));
          entity = {};
        }
      }
      ObjectId table;
      if (!block || db_->sortentsTable(block, &table, true) != Es::Ok) {
        warn(o->line, "draw order of a block the file does not hold is left out");
        continue;
      }
      map(o->handle, table, nullptr);
      auto open = db_->open<SortentsTable>(table, OpenMode::ForWrite);
      if (!open || open->setPairs(std::move(pairs)) != Es::Ok) warn(o->line, "draw order cannot be kept");
    }
  }

  // An image waiting for its definition. definition and reactor are handles of the file, not ids;
  // reactor is 0 when the image names none, and line serves the error messages.
  struct ImageLink {
    ObjectId image;
    uint64_t definition, reactor;
    int line;
  };
  // An entity that held handles without an id. The pointers lead into the parsed file, so object
  // and subs can be read again.
  struct Fixup {
    ObjectId id;
    const FileObject *object;
    std::vector<const FileObject *> subs;
  };

  const ParsedFile &file_;
  const std::string &name_;
  std::vector<std::string> &warnings_;
  std::unique_ptr<Database> db_;
  std::unordered_map<uint64_t, ObjectId> ids_;
  std::unordered_map<uint64_t, const FileObject *> objectsByHandle_;
  // In the order of making; the object pointer is never null, as map() leaves out entries without
  // one.
  std::vector<std::pair<ObjectId, const FileObject *>> made_;
  std::vector<std::pair<ObjectId, const FileObject *>> recordRefs_;
  std::unordered_set<uint64_t> extensionDicts_, imageReactors_;
  std::vector<const FileObject *> xrecords_, sortents_;
  std::vector<ImageLink> images_;
  std::vector<Fixup> fixups_;
  uint64_t layoutDict_ = 0;
  // Maps the kind and type left out to the count and the first line. The map is sorted, so the
  // summaries come in key order, not file order.
  std::map<std::string, std::pair<int, int>> skipped_;
};

} // namespace

// warnings must not be null, since the Builder dereferences it at once. A DxfError passes through
// to the caller, and warnings added before it stay in the list.
std::unique_ptr<Database> buildDatabase(const ParsedFile &file, const std::string &name,
                                        std::vector<std::string> *warnings) {
  return Builder(file, name, warnings).run();
}

} // namespace host::dxf
