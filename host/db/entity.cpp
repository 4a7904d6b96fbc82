// Entities: common properties with their write guard, and the comparison of
// saved state through the kind's group-code form.
#include "host/db/entity.h"

#include "host/db/database.h"
#include "host/db/entitydata.h"

namespace host {

Entity::Entity(const EntityData &data) : data_(std::make_unique<EntityData>(data)) {}

// The copy gets its own EntityData, so an edit through editData on a clone does not reach the
// entity it was made from.
Entity::Entity(const Entity &o)
    : DbObject(o), data_(std::make_unique<EntityData>(*o.data_)), layer_(o.layer_), color_(o.color_),
      linetype_(o.linetype_), ltscale_(o.ltscale_), lineweight_(o.lineweight_), visible_(o.visible_) {}

Entity::~Entity() = default;

const char *Entity::kindName() const { return entityTypeName(*data_); }

std::unique_ptr<DbObject> Entity::clone() const { return std::unique_ptr<DbObject>(new Entity(*this)); }

bool Entity::sameState(const DbObject &other) const {
  auto *o = dynamic_cast<const Entity *>(&other);
  // The cast gives null for an object that is not an entity, which then counts as different.
  // Records of two different kinds are unequal whatever their fields hold.
  return o && DbObject::sameState(other) && layer_ == o->layer_ && color_ == o->color_ &&
         linetype_ == o->linetype_ && ltscale_ == o->ltscale_ && lineweight_ == o->lineweight_ &&
         visible_ == o->visible_ && *data_ == *o->data_;
}

// Replaces the whole record, its kind included, without comparing kinds; entMod checks that the
// kind is the same before it calls.
Es Entity::setData(const EntityData &data) {
  if (Es es = assertWrite(); es != Es::Ok) return es;
  *data_ = data;
  return Es::Ok;
}

EntityData *Entity::editData() { return isWriteEnabled() ? data_.get() : nullptr; }

Es Entity::setLayer(const std::string &name) {
  if (Es es = assertWrite(); es != Es::Ok) return es;
  // While the entity belongs to no database the name is stored unchecked, so whoever prepares it
  // must have checked the name.
  if (database() && !database()->hasRecord(TableKind::Layer, name)) return Es::KeyNotFound;
  layer_ = name;
  return Es::Ok;
}

Es Entity::setColorIndex(int color) {
  if (Es es = assertWrite(); es != Es::Ok) return es;
  if (color < 0 || color > 256) return Es::InvalidInput;
  color_ = color;
  return Es::Ok;
}

Es Entity::setLinetype(const std::string &name) {
  if (Es es = assertWrite(); es != Es::Ok) return es;
  if (database() && !database()->hasRecord(TableKind::Linetype, name)) return Es::KeyNotFound;
  linetype_ = name;
  return Es::Ok;
}

Es Entity::setLinetypeScale(double scale) {
  if (Es es = assertWrite(); es != Es::Ok) return es;
  // Written as a negated test so that NaN is refused too; scale <= 0 would let it through.
  if (!(scale > 0)) return Es::InvalidInput;
  ltscale_ = scale;
  return Es::Ok;
}

Es Entity::setLineWeight(int weight) {
  if (Es es = assertWrite(); es != Es::Ok) return es;
  // kLineWeightDefault is -3, the lowest of the special values, so -3, -2 and -1 pass along with 0
  // to 211.
  if (weight < kLineWeightDefault || weight > 211) return Es::InvalidInput;
  lineweight_ = weight;
  return Es::Ok;
}

Es Entity::setVisible(bool visible) {
  if (Es es = assertWrite(); es != Es::Ok) return es;
  visible_ = visible;
  return Es::Ok;
}

} // namespace host
