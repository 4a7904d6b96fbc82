// Selection-set filters in the platform's filter language, over entity
// group lists.
//
// A filter is a group list. Each plain group is a test: the entity has a
// group of that code whose value matches (strings as wildcard patterns,
// wildcard.h, ignoring case; numbers and points equal; object ids equal).
// The tests of the list must all pass. Group -4 changes that:
// - a relational operator applies to the one test after it: "*" (anything),
//   "=", "!=", "/=", "<>", "<", "<=", ">", ">=" for numbers, "&" (some bit
//   in common) and "&=" (all the filter's bits set) for integers; "=" and the
//   three "not equal" forms for strings and ids; for points one operator
//   for all coordinates or one per coordinate separated by commas
//   (">,>,*");
// - "<AND" ... "AND>" (one or more operands), "<OR" ... "OR>" (one or
//   more), "<XOR" ... "XOR>" (exactly two), "<NOT" ... "NOT>" (exactly one)
//   group tests; each operand is a test or a nested group. Names ignore case.
// Group -3 followed by 1001 groups asks for extended data of those
// applications (wildcards allowed).
// Groups an entity's list may leave out read as their defaults: 62 colour
// 256 (by layer), 6 linetype "BYLAYER", 67 model space 0, 60 visible 0,
// 39 thickness 0, 48 linetype scale 1, 370 line weight -1, 210 (0, 0, 1).
// A filter that does not parse (unbalanced or mismatched grouping, wrong
// operand counts, an unknown operator, an operator with nothing to apply to,
// an operator that does not fit the value) is refused with the reason.
#pragma once

#include "host/db/groups.h"

#include <memory>
#include <string>
#include <vector>

namespace host {

class SelectionFilter {
public:
  SelectionFilter();
  SelectionFilter(SelectionFilter &&) noexcept;
  SelectionFilter &operator=(SelectionFilter &&) noexcept;
  ~SelectionFilter();

  // False with the reason (and *out unchanged) for a filter that does not
  // parse. An empty list makes a filter that passes everything.
  static bool compile(const GroupList &filter, SelectionFilter *out, std::string *why);

  bool matches(const GroupList &entity) const;

  struct Node;

private:
  std::unique_ptr<Node> root_;
};

} // namespace host
