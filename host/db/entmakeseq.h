// Assembly of complex entities that entmake receives one list per call.
//
// The platform makes a 2-D polyline from a POLYLINE list with 66 = 1, then
// one VERTEX list per call, then a SEQEND list; a block reference with
// attributes from an INSERT with 66 = 1, ATTRIB lists, then SEQEND. Nothing
// enters the drawing until SEQEND: the database core keeps one builder per
// database, feeds it every entmake list, and appends the entity only when a
// feed answers Complete, reading the common properties (layer, colour ...)
// from header(). Rules:
// - a list that is not part of a sequence, with none pending, answers Single
//   (the core makes it as usual);
// - a header with 66 = 1 answers Pending and starts a sequence;
// - while one is pending, a sub-entity list of the right type answers
//   Pending; SEQEND answers Complete with the assembled record;
// - anything else while one is pending (another type, a refused vertex or
//   attribute) answers Refused and DROPS the pending entity, as the platform
//   does, so a broken sequence never leaves half an entity behind;
// - SEQEND, VERTEX or ATTRIB with nothing pending answer Refused.
#pragma once

#include "host/db/entitydata.h"
#include "host/db/groups.h"

#include <optional>
#include <string>

namespace host {

class ComplexEntityBuilder {
public:
  enum class Step { Single, Pending, Complete, Refused };

  // On Complete, *out holds the whole entity; on Refused, *why the reason.
  Step feed(const GroupList &list, EntityData *out, std::string *why);

  bool pending() const { return entity_.has_value(); }
  // The header list of the pending or just completed sequence.
  const GroupList &header() const { return header_; }
  // Forgets a pending sequence (undo, database closing).
  void reset();

private:
  std::optional<EntityData> entity_;
  GroupList header_;
  const char *subType_ = nullptr;
};

} // namespace host
