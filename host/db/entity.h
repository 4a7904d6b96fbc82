// An entity: an object with graphics, living in a block's entity list.
// The common properties every kind shares are kept here; the kind's own
// geometry is the plain record of entitydata.h held as one EntityData value,
// so per-kind code (group codes, extents, transforms) works on records and
// never needs the open/close machinery.
#pragma once

#include "host/db/object.h"

#include <memory>
#include <string>

namespace host {

struct EntityData; // std::variant of the kind records, entitydata.h

inline constexpr int kColorByBlock = 0;
inline constexpr int kColorByLayer = 256;
inline constexpr int kLineWeightByLayer = -1;
inline constexpr int kLineWeightByBlock = -2;
inline constexpr int kLineWeightDefault = -3;

class Entity : public DbObject {
public:
  explicit Entity(const EntityData &data);
  Entity(const Entity &other);
  ~Entity() override;

  const char *kindName() const override; // from the held record's kind
  std::unique_ptr<DbObject> clone() const override;
  bool sameState(const DbObject &other) const override;

  const EntityData &data() const { return *data_; }
  // Changing the geometry needs a write open; the close then tells reactors
  // the graphics changed.
  Es setData(const EntityData &data);
  // In-place access for a write-open entity; nullptr otherwise.
  EntityData *editData();

  const std::string &layer() const { return layer_; }
  Es setLayer(const std::string &name); // the layer must exist
  int colorIndex() const { return color_; } // 0 BYBLOCK, 1..255, 256 BYLAYER
  Es setColorIndex(int color);
  const std::string &linetype() const { return linetype_; } // "BYLAYER" by default
  Es setLinetype(const std::string &name); // the linetype must exist
  double linetypeScale() const { return ltscale_; }
  Es setLinetypeScale(double scale);
  int lineWeight() const { return lineweight_; } // hundredths of mm or kLineWeight...
  Es setLineWeight(int weight);
  bool visible() const { return visible_; }
  Es setVisible(bool visible);

  // Block the entity lives in (its owner).
  ObjectId blockId() const { return ownerId(); }

private:
  std::unique_ptr<EntityData> data_;
  std::string layer_ = "0";
  int color_ = kColorByLayer;
  std::string linetype_ = "BYLAYER";
  double ltscale_ = 1.0;
  int lineweight_ = kLineWeightByLayer;
  bool visible_ = true;
};

} // namespace host
