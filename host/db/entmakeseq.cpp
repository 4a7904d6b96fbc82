// Assembly of POLYLINE/VERTEX/SEQEND and INSERT/ATTRIB/SEQEND sequences.
#include "host/db/entmakeseq.h"

#include "host/db/entgroups.h"

#include <strings.h>

namespace host {

namespace {
// A missing group 0, or one that holds no string, gives false. The comparison ignores case, so
// "seqend" closes a sequence too.
bool typeIs(const GroupList &list, const char *name) {
  const Group *g = findGroup(list, 0);
  const auto *s = g ? std::get_if<std::string>(&g->value) : nullptr;
  return s && strcasecmp(s->c_str(), name) == 0;
}
} // namespace

// Leaves header_ in place: feed calls this before it answers Complete, and the caller reads the
// header afterwards.
void ComplexEntityBuilder::reset() {
  entity_.reset();
  subType_ = nullptr;
}

ComplexEntityBuilder::Step ComplexEntityBuilder::feed(const GroupList &list, EntityData *out,
                                                      std::string *why) {
  if (pending()) {
    if (typeIs(list, "SEQEND")) {
      *out = std::move(*entity_);
      reset();
      return Step::Complete;
    }
    std::string reason;
    // The reason is put together before reset(), which clears the entity_ and subType_ that it
    // quotes.
    if (!typeIs(list, subType_)) {
      reason = std::string("a pending ") + entityTypeName(*entity_) + " takes only " + subType_ +
               " lists or SEQEND; the pending entity is dropped";
    } else if (!appendSubEntity(*entity_, list, &reason)) {
      reason += "; the pending entity is dropped";
    } else {
      return Step::Pending;
    }
    reset();
    if (why) *why = reason;
    return Step::Refused;
  }
  for (const char *sub : {"SEQEND", "VERTEX", "ATTRIB"})
    if (typeIs(list, sub)) {
      if (why) *why = std::string(sub) + ": no POLYLINE or INSERT is pending";
      return Step::Refused;
    }
  const char *subType = subEntityTypeExpected(list);
  if (!subType) return Step::Single;
  // Built in a local, so a refused header leaves nothing pending and the previous header_
  // unchanged.
  EntityData header;
  if (!groupsToEntity(list, &header, why)) return Step::Refused;
  entity_ = std::move(header);
  header_ = list;
  subType_ = subType;
  return Step::Pending;
}

} // namespace host
