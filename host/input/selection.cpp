// Picking entities and building selection sets from the editor's answers,
// asking the drawing through the document's selection provider.
#include "host/input/editor.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

namespace host {

namespace {

// The order must match kOptions, because match returns a position in that list. ALL has no
// abbreviation, so "a" means Add.
enum Option { kWindow, kCrossing, kAll, kLast, kPrevious, kRemove, kAdd };
constexpr std::string_view kOptions = "Window Crossing ALL Last Previous Remove Add";

// Keeps the point requests of a pick or selection from the reactors.
struct Quiet {
  // A depth count rather than a flag lets these objects nest, and the destructor restores it on
  // every return path. Only the notifications sent by request are silenced; direct points_.notify
  // calls still get through.
  explicit Quiet(int &depth) : depth_(depth) { ++depth_; }
  ~Quiet() { --depth_; }
  Quiet(const Quiet &) = delete;
  Quiet &operator=(const Quiet &) = delete;
  int &depth_;
};

} // namespace

// If the conversion fails, the point is used as given.
Point3d Editor::toWorld(Point3d ucs) const {
  Point3d world;
  return trans(ucs, CoordSys::Ucs, CoordSys::World, false, &world) ? world : ucs;
}

// The box is logged in user coordinates even when there is no provider, while the provider is
// asked in world coordinates.
std::vector<ObjectId> Editor::boxSelection(Point3d ucs1, Point3d ucs2, bool crossing) {
  graphics_.log(GraphicsEvent::RubberBox, {ucs1, ucs2, 7, false});
  if (!selection_) return {};
  return selection_->entitiesInBox(toWorld(ucs1), toWorld(ucs2), crossing);
}

// Reads "#12" or "#12,3,4": an entity number, then optionally the pick point. Zero, trailing text
// without a comma, or an entity without groups gives nullopt and leaves at untouched.
std::optional<ObjectId> Editor::namedEntity(std::string_view token, Point3d *at) {
  if (!token.starts_with('#') || !selection_) return std::nullopt;
  token.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (ec != std::errc() || value == 0) return std::nullopt;
  const std::string_view rest = token.substr(static_cast<std::size_t>(end - token.data()));
  const ObjectId id{value};
  const GroupList groups = selection_->entityGroups(id);
  if (groups.empty()) return std::nullopt;
  // With no point given, the entity's group 10 point, converted to user coordinates, stands in for
  // the pick. The origin serves when there is none or the conversion fails.
  if (rest.empty()) {
    const Group *first = findGroup(groups, 10);
    const Point3d *p = first ? std::get_if<Point3d>(&first->value) : nullptr;
    Point3d ucs;
    *at = p && trans(*p, CoordSys::World, CoordSys::Ucs, false, &ucs) ? ucs : Point3d{};
    return id;
  }
  if (rest.front() != ',') return std::nullopt;
  const std::optional<Point3d> p = parsePoint(rest.substr(1), nullptr);
  if (!p) return std::nullopt;
  *at = *p;
  return id;
}

// Enter or a pick that hits nothing ends as RTERROR, and other codes such as RTKWORD pass through.
// The outputs are optional and written only when an entity was found.
int Editor::entSel(std::string_view promptText, ObjectId *entity, Point3d *pickPoint) {
  points_.notify([](InputContextReactor &r) { r.beginEntsel(); });
  const Quiet quiet(quietRequests_);
  Point3d p;
  acceptNames_ = true;
  // Cleared beforehand so that a name from an earlier pick cannot be taken for this one's answer.
  namedPick_ = {};
  int status = getPoint(nullptr, promptText.empty() ? "Select object: " : promptText, &p);
  acceptNames_ = false;
  if (status == RTNONE) status = RTERROR;
  if (status == RTNORM) {
    // A named entity wins outright; the drawing is searched around the point only when no name was
    // given.
    const ObjectId id = namedPick_         ? namedPick_
                        : selection_ ? selection_->entityAt(toWorld(p), aperture_)
                                     : ObjectId{};
    if (id) {
      if (entity) *entity = id;
      if (pickPoint) *pickPoint = p;
    } else {
      status = RTERROR;
    }
  }
  points_.notify([&](InputContextReactor &r) { r.endEntsel(status); });
  return status;
}

// With givenPoint nothing is asked and the search starts directly at that point; otherwise the
// asking works as in entSel.
int Editor::nEntSelP(std::string_view promptText, NestedPick *out, const Point3d *givenPoint) {
  points_.notify([](InputContextReactor &r) { r.beginNentsel(); });
  const Quiet quiet(quietRequests_);
  Point3d p;
  int status = RTNORM;
  namedPick_ = {};
  if (givenPoint) {
    p = *givenPoint;
  } else {
    acceptNames_ = true;
    status = getPoint(nullptr, promptText.empty() ? "Select object: " : promptText, &p);
    acceptNames_ = false;
  }
  if (status == RTNONE) status = RTERROR;
  if (status == RTNORM) {
    NestedPick pick;
    if (namedPick_) {
      // A named entity counts as picked directly, so its container list is empty.
      if (out) *out = NestedPick{namedPick_, toWorld(p), Matrix3d{}, {}};
    } else if (selection_ && selection_->nestedEntityAt(toWorld(p), aperture_, &pick)) {
      if (out) *out = std::move(pick);
    } else {
      status = RTERROR;
    }
  }
  points_.notify([&](InputContextReactor &r) { r.endNentsel(status); });
  return status;
}

// The null id never passes, which lets callers hand over lastEntity's result unchecked. With a
// filter but no provider, nothing passes.
bool Editor::passes(ObjectId id, const SelectionFilter *filter) {
  if (!id) return false;
  return !filter || (selection_ && filter->matches(selection_->entityGroups(id)));
}

// Collects into set until Enter, which returns RTNORM even if nothing was chosen. Esc or the end
// of the answers returns RTCAN at any stage.
int Editor::interactiveSelection(const SelectionFilter *filter, SelectionSet *set) {
  const KeywordList options = *KeywordList::parse(kOptions);
  bool removing = false;
  // Adds or removes according to the current mode. The printed count is of ids that pass the
  // filter, not of changes made to the set.
  auto take = [&](const std::vector<ObjectId> &ids) {
    std::size_t found = 0;
    for (ObjectId id : ids) {
      if (!passes(id, filter)) continue;
      ++found;
      if (removing) set->remove(id);
      else set->add(id);
    }
    printf("%zu %s, %zu total\n", found, removing ? "removed" : "found", set->length());
  };
  while (true) {
    const std::string_view ask = removing ? "Remove objects: " : "Select objects: ";
    write(ask);
    const Answer a = nextAnswer(ask);
    if (a.kind == Answer::End || a.kind == Answer::Cancel) return RTCAN;
    if (a.kind == Answer::Enter) return RTNORM;
    if (a.text.starts_with('~')) continue; // cursor moves select nothing
    if (a.text.starts_with('#')) {
      Point3d at;
      if (const std::optional<ObjectId> id = namedEntity(a.text, &at)) take({*id});
      else write("No such object.\n");
      continue;
    }
    const int option = options.match(a.text);
    if (option == kWindow || option == kCrossing) {
      Point3d c1, c2;
      int rc = getPoint(nullptr, "Specify first corner: ", &c1);
      if (rc == RTNORM) rc = getCorner(c1, "Specify opposite corner: ", &c2);
      // Only a cancelled corner ends the selection; any other failure returns to the main prompt.
      if (rc == RTCAN) return RTCAN;
      if (rc == RTNORM) take(boxSelection(c1, c2, option == kCrossing));
      continue;
    }
    if (option == kAll) {
      take(selection_ ? selection_->allEntities() : std::vector<ObjectId>{});
    } else if (option == kLast) {
      take({selection_ ? selection_->lastEntity() : ObjectId{}});
    } else if (option == kPrevious) {
      take(sets_.previous().ids());
    } else if (option == kRemove || option == kAdd) {
      removing = option == kRemove;
    } else if (const std::optional<Point3d> typed = parsePoint(a.text, nullptr)) {
      // Passing true marks this as a pick for the filter. A refused point simply brings the prompt
      // back.
      const std::optional<Point3d> p = filterPoint(*typed, true, nullptr);
      if (!p) continue;
      lastPoint_ = *p;
      const ObjectId id = selection_ ? selection_->entityAt(toWorld(*p), aperture_) : ObjectId{};
      if (id) {
        take({id});
        continue;
      }
      // Empty space: the pick is the first corner of a box.
      Point3d c2;
      const int rc = getCorner(*p, "Specify opposite corner: ", &c2);
      if (rc == RTCAN) return RTCAN;
      // The direction chooses the box: from x = 10, a corner at x = 4 makes it crossing, while one
      // at x = 15, or at 10 itself, makes it a window.
      if (rc == RTNORM) take(boxSelection(*p, c2, c2.x < p->x));
    } else {
      write("*Invalid selection*\nExpects a point or Window/Crossing/ALL/Last/Previous/Remove/Add\n");
    }
  }
}

// Failures are carried in status instead of returning early, so endSSGet is reported on every
// path. An empty mode asks the user; the others select at once, and a leading "_" is dropped,
// making "_X" the same as "X".
int Editor::ssGet(std::string_view mode, const Point3d *p1, const Point3d *p2, const GroupList *filterList,
                  SelectionSet *out) {
  points_.notify([](InputContextReactor &r) { r.beginSSGet(); });
  if (!mode.empty() && mode.front() == '_') mode.remove_prefix(1);
  // Declared at this level because filter points to it for the rest of the call.
  SelectionFilter compiled;
  const SelectionFilter *filter = nullptr;
  SelectionSet set;
  int status = RTNORM;
  std::string why;
  if (filterList) {
    if (SelectionFilter::compile(*filterList, &compiled, &why)) {
      filter = &compiled;
    } else {
      write("Invalid selection filter: " + why + "\n");
      status = RTERROR;
    }
  }
  auto takeAll = [&](const std::vector<ObjectId> &ids) {
    for (ObjectId id : ids)
      if (passes(id, filter)) set.add(id);
  };
  auto select = [&]() {
    if (mode.empty()) {
      const Quiet quiet(quietRequests_);
      return interactiveSelection(filter, &set);
    }
    if (mode == "X") takeAll(selection_ ? selection_->allEntities() : std::vector<ObjectId>{});
    else if (mode == "P") takeAll(sets_.previous().ids());
    else if (mode == "I") takeAll(sets_.implied().ids());
    else if (mode == "L") takeAll({selection_ ? selection_->lastEntity() : ObjectId{}});
    else if ((mode == "W" || mode == "C") && p1 && p2) takeAll(boxSelection(*p1, *p2, mode == "C"));
    else return RTERROR;
    return RTNORM;
  };
  if (status == RTNORM) status = select();
  // An empty result is an error, so the previous set and out both stay as they were.
  if (status == RTNORM && set.length() == 0) status = RTERROR;
  if (status == RTNORM) {
    // Must come before the move below, which gives the set's contents away.
    sets_.setPrevious(set);
    if (out) *out = std::move(set);
  }
  points_.notify([&](InputContextReactor &r) { r.endSSGet(status); });
  return status;
}

} // namespace host
