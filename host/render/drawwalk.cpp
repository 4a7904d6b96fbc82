// The walk over blocks: what shows and in which colour.
#include "host/render/drawwalk.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

#include "host/db/block.h"
#include "host/db/entity.h"
#include "host/db/entitydata.h"
#include "host/db/extents.h"
#include "host/db/imagedef.h"
#include "host/db/imagegeom.h"
#include "host/db/symtab.h"
#include "host/render/colours.h"
#include "host/render/drawshapes.h"

namespace host {

namespace {

struct LayerState {
  int colour = 7;
  bool hidden = false; // off or frozen
};

std::string lower(std::string s) {
  for (char &c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// What a block's entities take from the reference that draws them: layer
// "0" becomes the reference's layer, by-block colour its colour.
struct Inherited {
  std::string layer = "0";
  int colour = 7;
};

class Walker {
public:
  Walker(Database &db, Canvas &canvas) : db_(db), canvas_(canvas) { readLayers(); }

  void block(ObjectId blockId, const Matrix3d &m, const Inherited &from, int depth) {
    if (depth > kMaxBlockDepth || std::find(stack_.begin(), stack_.end(), blockId) != stack_.end()) return;
    std::vector<ObjectId> ids;
    {
      Opened<BlockRecord> record = db_.open<BlockRecord>(blockId, OpenMode::ForRead);
      if (!record) return;
      ids = record->entities();
    }
    stack_.push_back(blockId);
    for (ObjectId id : ids) {
      Opened<Entity> entity = db_.open<Entity>(id, OpenMode::ForRead);
      if (entity && entity->visible()) draw(*entity, m, from, depth);
    }
    stack_.pop_back();
  }

private:
  void readLayers() {
    Opened<SymbolTable> table = db_.open<SymbolTable>(db_.tableId(TableKind::Layer), OpenMode::ForRead);
    if (!table) return;
    for (ObjectId id : table->records()) {
      Opened<LayerRecord> layer = db_.open<LayerRecord>(id, OpenMode::ForRead);
      if (layer) layers_[lower(layer->name())] = {std::abs(layer->color), layer->off || layer->frozen || layer->color < 0};
    }
  }

  LayerState layer(const std::string &name) const {
    const auto it = layers_.find(lower(name));
    return it == layers_.end() ? LayerState{} : it->second;
  }

  void draw(const Entity &entity, const Matrix3d &m, const Inherited &from, int depth) {
    Inherited mine;
    mine.layer = depth > 0 && entity.layer() == "0" ? from.layer : entity.layer();
    const LayerState state = layer(mine.layer);
    if (state.hidden) return;
    const int index = entity.colorIndex();
    mine.colour = index == kColorByLayer ? state.colour : index == kColorByBlock ? from.colour : index;
    const Rgba colour = aciColour(mine.colour);
    const EntityData &data = entity.data();
    if (const auto *ref = std::get_if<BlockReferenceData>(&data)) {
      reference(*ref, m, mine, depth);
    } else if (const auto *dim = std::get_if<DimensionData>(&data)) {
      const ObjectId id = resolve(dim->blockId, dim->blockName);
      if (id) block(id, m, mine, depth + 1);
    } else if (const auto *image = std::get_if<ImageData>(&data)) {
      drawImage(*image, m, colour);
    } else if (std::holds_alternative<AttributeDefinitionData>(data) && depth > 0) {
      // Inside a block an attribute definition is a template; its values
      // are drawn by the references.
    } else {
      drawShape(data, m, colour, canvas_);
    }
  }

  ObjectId resolve(ObjectId id, const std::string &name) const {
    if (id) return id;
    ObjectId found;
    return !name.empty() && db_.blockId(name, &found) == Es::Ok ? found : ObjectId();
  }

  void reference(const BlockReferenceData &ref, const Matrix3d &m, const Inherited &mine, int depth) {
    const ObjectId id = resolve(ref.blockId, ref.blockName);
    if (!id) return;
    Point3d base;
    {
      Opened<BlockRecord> record = db_.open<BlockRecord>(id, OpenMode::ForRead);
      if (!record) return;
      base = record->origin;
    }
    // An array's cells: the count is capped so that a damaged record cannot
    // hold the render for hours.
    const int columns = std::clamp(ref.columns, 1, 1024), rows = std::clamp(ref.rows, 1, 1024);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) block(id, m * blockTransform(ref, base, c, r), mine, depth + 1);
    // Attributes are stored where they show, in the reference's own space.
    for (const AttributeData &attribute : ref.attributes) drawShape(attribute, m, aciColour(mine.colour), canvas_);
  }

  void drawImage(const ImageData &image, const Matrix3d &m, Rgba colour) {
    if (!(image.displayOptions & kImageShow)) return;
    std::shared_ptr<PixelBuffer> pixels;
    {
      Opened<ImageDef> def = db_.open<ImageDef>(image.definition, OpenMode::ForRead);
      if (def && def->isLoaded()) pixels = def->pixels();
    }
    if (!pixels || pixels->empty()) {
      // Without pixels the image shows as its frame.
      std::vector<Point3d> frame = imageBoundaryModel(image);
      for (Point3d &p : frame) p = m.apply(p);
      canvas_.polyline(frame, true, colour);
      return;
    }
    // The entity's size in pixels places the image; a buffer of another size
    // is stretched over it.
    Matrix3d stretch;
    if (image.width > 0 && image.height > 0) {
      stretch.m[0][0] = image.width / pixels->width();
      stretch.m[1][1] = image.height / pixels->height();
    }
    std::vector<Point3d> clip;
    if (image.clipped && image.clipBoundary.size() >= 2) {
      for (Point3d v : image.clipBoundary) clip.push_back(clipVertexToPixel(v));
      if (image.clipBoundaryType == 1 || clip.size() == 2) {
        const Point3d a = clip[0], b = clip[1];
        clip = {a, {b.x, a.y, 0}, b, {a.x, b.y, 0}};
      }
      // Clip corners are in the entity's pixels; the canvas wants the buffer's.
      for (Point3d &p : clip) p = {p.x / stretch.m[0][0], p.y / stretch.m[1][1], 0};
    }
    canvas_.image(*pixels, m * imagePixelToModel(image) * stretch, clip, colour);
  }

  Database &db_;
  Canvas &canvas_;
  std::map<std::string, LayerState> layers_;
  std::vector<ObjectId> stack_;
};

} // namespace

void drawModelSpace(Database &db, Canvas &canvas) {
  Walker walker(db, canvas);
  walker.block(db.modelSpaceId(), Matrix3d(), Inherited{}, 0);
}

} // namespace host
