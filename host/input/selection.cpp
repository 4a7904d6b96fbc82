// Picking entities and building selection sets from the editor's answers,
// asking the drawing through the document's selection provider.
#include "host/input/editor.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace host {

namespace {

enum Option { kWindow, kCrossing, kAll, kLast, kPrevious, kRemove, kAdd };
constexpr std::string_view kOptions = "Window Crossing ALL Last Previous Remove Add";

// Keeps the point requests of a pick or selection from the reactors.
struct Quiet {
  explicit Quiet(int &depth) : depth_(depth) { ++depth_; }
  ~Quiet() { --depth_; }
  Quiet(const Quiet &) = delete;
  Quiet &operator=(const Quiet &) = delete;
  int &depth_;
};

// "#N": the entity whose name is N, as a command run from a module passes
// one (only digits after the mark).
std::optional<ObjectId> entityToken(std::string_view text) {
  if (text.size() < 2 || text.size() > 21 || text.front() != '#') return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return ObjectId{value};
}

} // namespace

Point3d Editor::toWorld(Point3d ucs) const {
  Point3d world;
  return trans(ucs, CoordSys::Ucs, CoordSys::World, false, &world) ? world : ucs;
}

std::vector<ObjectId> Editor::boxSelection(Point3d ucs1, Point3d ucs2, bool crossing) {
  graphics_.log(GraphicsEvent::RubberBox, {ucs1, ucs2, 7, false});
  if (!selection_) return {};
  return selection_->entitiesInBox(toWorld(ucs1), toWorld(ucs2), crossing);
}

int Editor::entSel(std::string_view promptText, ObjectId *entity, Point3d *pickPoint) {
  points_.notify([](InputContextReactor &r) { r.beginEntsel(); });
  const Quiet quiet(quietRequests_);
  Point3d p;
  int status = getPoint(nullptr, promptText.empty() ? "Select object: " : promptText, &p);
  if (status == RTNONE) status = RTERROR;
  if (status == RTNORM) {
    const ObjectId id = selection_ ? selection_->entityAt(toWorld(p), aperture_) : ObjectId{};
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

int Editor::nEntSelP(std::string_view promptText, NestedPick *out, const Point3d *givenPoint) {
  points_.notify([](InputContextReactor &r) { r.beginNentsel(); });
  const Quiet quiet(quietRequests_);
  Point3d p;
  int status = RTNORM;
  if (givenPoint) p = *givenPoint;
  else status = getPoint(nullptr, promptText.empty() ? "Select object: " : promptText, &p);
  if (status == RTNONE) status = RTERROR;
  if (status == RTNORM) {
    NestedPick pick;
    if (selection_ && selection_->nestedEntityAt(toWorld(p), aperture_, &pick)) {
      if (out) *out = std::move(pick);
    } else {
      status = RTERROR;
    }
  }
  points_.notify([&](InputContextReactor &r) { r.endNentsel(status); });
  return status;
}

bool Editor::passes(ObjectId id, const SelectionFilter *filter) {
  if (!id) return false;
  return !filter || (selection_ && filter->matches(selection_->entityGroups(id)));
}

int Editor::interactiveSelection(const SelectionFilter *filter, SelectionSet *set) {
  const KeywordList options = *KeywordList::parse(kOptions);
  bool removing = false;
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
    const int option = options.match(a.text);
    if (option == kWindow || option == kCrossing) {
      Point3d c1, c2;
      int rc = getPoint(nullptr, "Specify first corner: ", &c1);
      if (rc == RTNORM) rc = getCorner(c1, "Specify opposite corner: ", &c2);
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
    } else if (const std::optional<ObjectId> named = entityToken(a.text)) {
      if (selection_ && !selection_->entityGroups(*named).empty()) take({*named});
      else write("*Invalid selection*\nNo such object\n");
    } else if (const std::optional<Point3d> typed = parsePoint(a.text, nullptr)) {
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
      if (rc == RTNORM) take(boxSelection(*p, c2, c2.x < p->x));
    } else {
      write("*Invalid selection*\nExpects a point or Window/Crossing/ALL/Last/Previous/Remove/Add\n");
    }
  }
}

int Editor::ssGet(std::string_view mode, const Point3d *p1, const Point3d *p2, const GroupList *filterList,
                  SelectionSet *out) {
  points_.notify([](InputContextReactor &r) { r.beginSSGet(); });
  if (!mode.empty() && mode.front() == '_') mode.remove_prefix(1);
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
  if (status == RTNORM && set.length() == 0) status = RTERROR;
  if (status == RTNORM) {
    sets_.setPrevious(set);
    if (out) *out = std::move(set);
  }
  points_.notify([&](InputContextReactor &r) { r.endSSGet(status); });
  return status;
}

} // namespace host
