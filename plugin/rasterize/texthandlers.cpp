// Text entities met by the entity walk: texts, multiline texts, attribute
// definitions and block attributes burnt through raster text items (or,
// single-line ones in a style without a TrueType face, stroked from their
// shape fonts when the settings ask for it). Text of a block arrives with
// the chain that places it and is burnt through a placed copy in model
// space, erased afterwards; the drawing's own entities are never moved. A
// text whose box misses the raster is done (0), not failed.
#include <cmath>
#include <memory>
#include <string>

#include "host/app/facade.h"
#include "host/app/facadegraphics.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/db/transform.h"
#include "plugin/rasterize/laterwriters.h"
#include "plugin/rasterize/rastertextitem.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/format.h"
#include "plugin/shell/input.h"
#include "plugin/shell/settingsdialogs.h"

namespace {

enum : int { kTextNoObjectId = 745, kTextCannotOpen = 746, kTextWrongKind = 1201 };

// The entity of the name open for read when it is of the kind T, else an
// empty handle (reported).
template <class T> host::Opened<host::Entity> openEntityChecked(const long *name, host::ObjectId *id) {
  ads_name n = {name[0], name[1]};
  const host::Es es = acdbGetObjectId(*id, n);
  if (es != host::Es::Ok) {
    PrintText(PromptText(kTextNoObjectId), acadErrorStatusText(es));
    return {};
  }
  host::Database *db = WorkingDatabase();
  auto entity = db ? db->open<host::Entity>(*id, host::OpenMode::ForRead) : host::Opened<host::Entity>();
  if (!entity) {
    PrintText(PromptText(kTextCannotOpen));
    return {};
  }
  if (!std::holds_alternative<T>(entity->data())) {
    PrintText(PromptText(kTextWrongKind), entity->kindName());
    return {};
  }
  return entity;
}

// The map of a placement chain: translation x rotation x scaling, the
// scaling by the chain's x scale alone.
host::Matrix3d chainMap(const TransformLink *chain) {
  double sx = 1, sy = 1, angle = 0, origin[2] = {0, 0};
  ChainScale(&sx, &sy, chain);
  ChainRotate(&angle, chain);
  TransformPointByChain(origin, chain);
  host::Matrix3d map = host::Matrix3d::translation({origin[0], origin[1], 0});
  if (angle != 0) map = map * host::Matrix3d::rotationZ(angle);
  if (sx != 1) map = map * host::Matrix3d::scaling(sx);
  return map;
}

// Burns the text kind entity as it stands: 0 done (or outside the raster),
// 2 failed.
int renderEntity(host::ObjectId id, int width, bool setWidth) {
  CGtext item;
  if (!item.setFromEntity(id)) return 2;
  item.m_wrapRasterize = false;
  if (setWidth) item.m_runWidth = width;
  const int status = RenderTextToRasterStatus(item);
  if (status == kTextNotRendered) {
    acutPrintf("\n");
    return 2;
  }
  return 0;
}

// A single-line copy in a style without a TrueType face, when texts in such
// styles are stroked from their shape fonts.
bool shapeFontCopy(host::ObjectId id) {
  ads_name name;
  return TextAsShx == 1 && acdbGetAdsName(name, id) == host::Es::Ok && UsesShapeFont(name) == 1;
}

// The copy stroked by the shape-font writer, already placed.
int strokeCopy(host::ObjectId id, int width) {
  ads_name name;
  if (acdbGetAdsName(name, id) != host::Es::Ok) return 2;
  resbuf *list = acdbEntGet(name);
  const resbuf *type = list;
  while (type != nullptr && type->restype != 0) type = type->rbnext;
  const int result = type ? RasterizeShapeFontText(0, 7, type, nullptr, width, 0, 0, 1) : 2;
  acutRelRb(list);
  return result;
}

// A copy of the text kind record placed by the chain, appended, burnt and
// erased; it takes the source's layer and colour.
int renderCopy(host::EntityData data, const host::Entity &source, const TransformLink *chain, int width,
               bool setWidth) {
  if (chain != nullptr) {
    std::string why;
    if (!host::transformEntity(data, chainMap(chain), &why)) return 2;
  }
  std::unique_ptr<host::Entity> copy;
  try {
    copy = std::make_unique<host::Entity>(data);
  } catch (const std::bad_alloc &) {
    return 2;
  }
  copy->setLayer(source.layer());
  copy->setColorIndex(source.colorIndex());
  host::ObjectId id;
  const host::Es es = AppendToModelSpace(copy, &id);
  if (es != host::Es::Ok) {
    PrintErrorStatus(static_cast<int>(es), nullptr);
    return 2;
  }
  const bool stroked = std::holds_alternative<host::TextData>(data) && shapeFontCopy(id);
  const int result = stroked ? strokeCopy(id, width) : renderEntity(id, width, setWidth);
  if (const host::Es erased = EraseObject(id); erased != host::Es::Ok) PrintErrorStatus(static_cast<int>(erased), nullptr);
  return result;
}

// A text record with the override string in place of its own.
host::EntityData textWith(const host::TextData &text, const std::string *override) {
  host::TextData copy = text;
  if (override != nullptr) copy.text = *override;
  return host::EntityData(copy);
}

} // namespace

int RasterizeTextEntity(const long *entity, const TransformLink *chain, int width) {
  host::ObjectId id;
  auto text = openEntityChecked<host::TextData>(entity, &id);
  if (!text) return 2;
  if (!text->visible()) return 0;
  if (chain == nullptr) {
    text.close();
    return renderEntity(id, width, true);
  }
  const host::EntityData data = text->data();
  return renderCopy(data, *text, chain, width, true);
}

int RasterizeMTextEntity(const long *entity, const TransformLink *chain) {
  host::ObjectId id;
  auto mtext = openEntityChecked<host::MTextData>(entity, &id);
  if (!mtext) return 2;
  if (!mtext->visible()) return 0;
  if (chain == nullptr) {
    mtext.close();
    return renderEntity(id, 0, false);
  }
  const host::EntityData data = mtext->data();
  return renderCopy(data, *mtext, chain, 0, false);
}

int RasterizeAttributeDefinition(const long *entity, const TransformLink *chain, int width) {
  host::ObjectId id;
  auto def = openEntityChecked<host::AttributeDefinitionData>(entity, &id);
  if (!def) return 2;
  const auto &d = std::get<host::AttributeDefinitionData>(def->data());
  if (!def->visible() || (d.flags & host::kAttInvisible)) return 0;
  // Values of other definitions come from the references' attributes.
  if (chain != nullptr && !(d.flags & host::kAttConstant)) return 0;
  if (d.text.text.empty() && d.tag.empty()) return 0;
  const std::string *shown = d.text.text.empty() ? &d.tag : nullptr;
  return renderCopy(textWith(d.text, shown), *def, chain, width, true);
}

int RasterizeBlockAttributes(const long *entity, const TransformLink *chain, int width) {
  host::ObjectId id;
  auto ref = openEntityChecked<host::BlockReferenceData>(entity, &id);
  if (!ref) return 2;
  if (!ref->visible()) return 0;
  const auto &r = std::get<host::BlockReferenceData>(ref->data());
  // Attributes always go through a copy, placed by the chain or not at all.
  const TransformLink identity{1, 1, 0, 0, 0, 0, 0, nullptr};
  int result = 0;
  for (const host::AttributeData &a : r.attributes) {
    if ((a.flags & host::kAttInvisible) || a.text.text.empty()) continue;
    if (renderCopy(textWith(a.text, nullptr), *ref, chain ? chain : &identity, width, true) == 2) result = 2;
  }
  return result;
}
