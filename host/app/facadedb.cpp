// The module-facing calls on the current drawing: system variables and the
// group-code list calls on entities, converted between result buffers and
// the database's own forms.
#include "host/app/facade.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/app/session.h"
#include "host/db/database.h"
#include "host/db/entlist.h"
#include "host/db/tablegroups.h"
#include "host/db/wildcard.h"

namespace {

// Works on the current document's database, fetched afresh by database(); with no session or
// document the drawing calls give RTERROR or a null list. An entity name carries the object id in
// its first slot, and idOf and nameOf convert between the two. Lists coming in pass through
// resbufToGroups before entMake or entMod, and lists going out are gathered as a GroupList and
// turned into a result buffer chain at the end. result() folds the database's statuses into RTNORM
// or RTERROR, so the reason for a refusal is lost to the caller.
host::Database *database() {
  host::Session *session = host::facadeSession();
  if (session == nullptr) return nullptr;
  host::Document *doc = session->documents().curDocument();
  return doc != nullptr ? &doc->database() : nullptr;
}

// Only the first slot is read. A null name gives the null id, which acdbEntNext passes on to begin
// a walk and acdbEntDel refuses.
host::ObjectId idOf(const ads_name name) {
  return name != nullptr ? host::ObjectId{static_cast<std::uint64_t>(name[0])} : host::ObjectId{};
}

// The second slot is cleared so that two names of one object are equal slot for slot.
void nameOf(host::ObjectId id, ads_name out) {
  out[0] = static_cast<long>(id.value);
  out[1] = 0;
}

int result(host::Es es) { return es == host::Es::Ok ? host::RTNORM : host::RTERROR; }

// The value a result buffer gives a variable; false for kinds no variable has.
bool sysVarValue(const resbuf &rb, host::SysVarValue *out) {
  switch (rb.restype) {
  // Both integer widths become 64-bit, the single integer form a variable value has here;
  // acedGetVar picks the width again on the way out.
  case host::RTSHORT: *out = std::int64_t{rb.resval.rint}; return true;
  case host::RTLONG: *out = std::int64_t{rb.resval.rlong}; return true;
  case host::RTREAL:
  case host::RTANG:
  case host::RTORINT: *out = rb.resval.rreal; return true;
  case host::RTSTR: *out = std::string(rb.resval.rstring != nullptr ? rb.resval.rstring : ""); return true;
  // The third coordinate of the buffer is ignored for a 2D point.
  case host::RTPOINT: *out = host::Point2d{rb.resval.rpoint[0], rb.resval.rpoint[1]}; return true;
  case host::RT3DPOINT:
    *out = host::Point3d{rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]};
    return true;
  default: return false;
  }
}

} // namespace

host::Es acdbGetAdsName(ads_name &name, host::ObjectId id) {
  // The name is written before the id is tested, so a null id overwrites the old name too and the
  // status alone tells the cases apart.
  nameOf(id, name);
  return id.isNull() ? host::Es::NullId : host::Es::Ok;
}

host::Es acdbGetObjectId(host::ObjectId &id, const ads_name name) {
  id = idOf(name);
  return id.isNull() ? host::Es::NullId : host::Es::Ok;
}

extern "C" {

int acedGetVar(const char *name, resbuf *out) {
  host::Database *db = database();
  if (db == nullptr || name == nullptr || out == nullptr) return host::RTERROR;
  host::SysVarValue value;
  if (db->sysVars().get(name, &value) != host::Es::Ok) return host::RTERROR;
  ads_u_val &v = out->resval;
  if (const auto *i = std::get_if<std::int64_t>(&value)) {
    // The kind follows the value, not the variable: 32767 comes back as RTSHORT and 32768 as
    // RTLONG, so a caller has to read restype before choosing the field.
    const bool isShort = *i >= INT16_MIN && *i <= INT16_MAX;
    out->restype = static_cast<short>(isShort ? host::RTSHORT : host::RTLONG);
    if (isShort)
      v.rint = static_cast<short>(*i);
    else
      v.rlong = static_cast<std::int32_t>(*i);
  } else if (const auto *r = std::get_if<double>(&value)) {
    out->restype = host::RTREAL;
    v.rreal = *r;
  } else if (const auto *s = std::get_if<std::string>(&value)) {
    // The copy belongs to the caller, who releases it with free. restype is set only after the
    // allocation succeeds, so on failure the buffer is not marked as holding a string.
    char *copy = static_cast<char *>(std::malloc(s->size() + 1));
    if (copy == nullptr) return host::RTERROR;
    std::memcpy(copy, s->c_str(), s->size() + 1);
    out->restype = host::RTSTR;
    v.rstring = copy;
  } else if (const auto *p2 = std::get_if<host::Point2d>(&value)) {
    out->restype = host::RTPOINT;
    // The unused coordinate is zeroed so that a reused buffer does not show an old value there.
    v.rpoint[0] = p2->x, v.rpoint[1] = p2->y, v.rpoint[2] = 0;
  } else {
    // The last kind is taken without a test. std::get throws on a mismatch, so a new kind of
    // variable value needs its own branch above.
    const host::Point3d p = std::get<host::Point3d>(value);
    out->restype = host::RT3DPOINT;
    v.rpoint[0] = p.x, v.rpoint[1] = p.y, v.rpoint[2] = p.z;
  }
  return host::RTNORM;
}

int acedSetVar(const char *name, const resbuf *value) {
  host::Database *db = database();
  if (db == nullptr || name == nullptr || value == nullptr) return host::RTERROR;
  // Asked first so that an unknown name gives RTERROR, while a wrong kind or a value the table
  // refuses gives RTREJ.
  if (!db->sysVars().has(name)) return host::RTERROR;
  host::SysVarValue v;
  if (!sysVarValue(*value, &v)) return host::RTREJ;
  return db->sysVars().set(name, v) == host::Es::Ok ? host::RTNORM : host::RTREJ;
}

int acdbEntMake(const resbuf *list) {
  host::Database *db = database();
  host::GroupList groups;
  if (db == nullptr || list == nullptr || !host::resbufToGroups(list, &groups)) return host::RTERROR;
  return result(host::entMake(*db, groups));
}

resbuf *acdbEntGet(const ads_name name) {
  host::Database *db = database();
  host::GroupList groups;
  if (db == nullptr) return nullptr;
  // A table record named by acdbTblObjName reads as its table list.
  host::Es es = host::entGet(*db, idOf(name), &groups);
  // Only WrongKind leads to the second reading; any other failure is final and gives null.
  if (es == host::Es::WrongKind) es = host::recordGroups(*db, idOf(name), &groups);
  if (es != host::Es::Ok) return nullptr;
  resbuf *rb = nullptr;
  return host::groupsToResbuf(groups, &rb) ? rb : nullptr;
}

// Groups ahead of the -3 marker are returned whatever apps says; only the extended data after it
// is filtered.
resbuf *acdbEntGetX(const ads_name name, const resbuf *apps) {
  host::Database *db = database();
  host::GroupList groups;
  if (db == nullptr || host::entGet(*db, idOf(name), &groups) != host::Es::Ok) return nullptr;
  // Keep the extended data of the applications the list names (patterns).
  host::GroupList kept;
  // inXdata turns on at -3 and stays on, so the extended data must come last in the list. keep is
  // decided anew at each 1001 and holds until the next one: with "ABC" in apps, the groups from
  // 1001 "ABC" are kept and those from 1001 "XYZ" dropped.
  bool keep = true, inXdata = false;
  for (const host::Group &g : groups) {
    if (g.code == -3) inXdata = true;
    if (inXdata && g.code == 1001) {
      keep = false;
      // The walk stops at the first pattern that matches. A null apps matches nothing, so every
      // named section is dropped.
      for (const resbuf *a = apps; a != nullptr && !keep; a = a->rbnext)
        if (a->restype == host::RTSTR && a->resval.rstring != nullptr)
          keep = host::wildcardMatch(g.asString(), a->resval.rstring, true);
    }
    if (!inXdata || g.code == -3 || keep) kept.push_back(g);
  }
  // A -3 left at the end has no section behind it, so the marker goes too.
  if (!kept.empty() && kept.back().code == -3) kept.pop_back();
  resbuf *rb = nullptr;
  return host::groupsToResbuf(kept, &rb) ? rb : nullptr;
}

resbuf *acdbTblSearch(const char *table, const char *symbol, int) {
  host::Database *db = database();
  host::GroupList groups;
  if (db == nullptr || table == nullptr || symbol == nullptr ||
      host::tableSearch(*db, table, symbol, &groups) != host::Es::Ok)
    return nullptr;
  resbuf *rb = nullptr;
  return host::groupsToResbuf(groups, &rb) ? rb : nullptr;
}

int acdbTblObjName(const char *table, const char *symbol, ads_name result) {
  host::Database *db = database();
  host::TableKind kind;
  host::ObjectId id;
  // The order of the tests matters: tableKindByName fills kind before getRecord reads it, and
  // result is written only once the record is found.
  if (db == nullptr || table == nullptr || symbol == nullptr || result == nullptr ||
      !host::tableKindByName(table, &kind) || db->getRecord(kind, symbol, &id) != host::Es::Ok)
    return host::RTERROR;
  nameOf(id, result);
  return host::RTNORM;
}

int acdbEntMod(const resbuf *list) {
  host::Database *db = database();
  host::GroupList groups;
  if (db == nullptr || list == nullptr || !host::resbufToGroups(list, &groups)) return host::RTERROR;
  return result(host::entMod(*db, groups));
}

int acdbEntDel(const ads_name name) {
  host::Database *db = database();
  if (db == nullptr || idOf(name).isNull()) return host::RTERROR;
  return result(host::entDel(*db, idOf(name)));
}

int acdbEntNext(const ads_name name, ads_name out) {
  host::Database *db = database();
  if (db == nullptr || out == nullptr) return host::RTERROR;
  // The input name is read before out is written, so a walk may pass the same array for both. At
  // the end out is left as it was.
  const host::ObjectId next = host::entNext(*db, idOf(name));
  if (next.isNull()) return host::RTERROR;
  nameOf(next, out);
  return host::RTNORM;
}

int acdbEntLast(ads_name out) {
  host::Database *db = database();
  if (db == nullptr || out == nullptr) return host::RTERROR;
  const host::ObjectId last = host::entLast(*db);
  if (last.isNull()) return host::RTERROR;
  nameOf(last, out);
  return host::RTNORM;
}

int acdbEntUpd(const ads_name name) {
  host::Database *db = database();
  if (db == nullptr) return host::RTERROR;
  // The list is read only for its status and then thrown away.
  host::GroupList groups;
  return result(host::entGet(*db, idOf(name), &groups));
}

} // extern "C"
