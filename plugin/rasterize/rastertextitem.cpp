// Raster text items: filling an item from a point or an entity, its frame,
// the in-place text editing the text commands run, and the angle helpers.
#include "plugin/rasterize/rastertextitem.h"

#include <cmath>
#include <memory>

#include "host/app/facade.h"
#include "host/app/facadetext.h"
#include "host/db/database.h"
#include "host/db/entity.h"
#include "host/render/textrender.h"
#include "plugin/shell/catalog.h"
#include "plugin/shell/coords.h"
#include "plugin/shell/dbhelpers.h"
#include "plugin/shell/input.h"
#include "plugin/commands/errorreport.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kTextEditPrompt = 1173;

// A negative distance steps the opposite way along the angle, which is how the corner methods
// below reach both ends and both sides from one centre.
VyrPoint polar(VyrPoint p, double angle, double distance) {
  return {p.x + distance * std::cos(angle), p.y + distance * std::sin(angle)};
}

// The result lies between -pi and pi, so a direction pointing downwards gives a negative angle.
double mtextAngle(const host::MTextData &m) { return std::atan2(m.direction.y, m.direction.x); }

// A new multiline text of the drawing's defaults, not yet appended.
std::unique_ptr<host::Entity> newMText(const host::MTextData &data) {
  // Running out of memory comes back as null, so that both callers can report it and leave before
  // anything is appended or hidden.
  try {
    return std::make_unique<host::Entity>(host::EntityData(data));
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

} // namespace

CGtext::CGtext() : m_kind(-1), m_corners{}, m_useCorners(false) {
  resetItem();
  // This unit box stands in until a measured one arrives, because setFromEntity works out the
  // corners from m_extents even when the entity could not be measured.
  m_extents.min = {0, 0, 0}, m_extents.max = {1, 1, 0}, m_extents.valid = true;
}

CGtext::~CGtext() = default;

// The boxes are left alone on purpose of order: createItemMText stores the new extents and then
// calls setFromEntity, which resets the item first and must still find them.
void CGtext::resetItem() {
  m_insPnt = m_insPntPix = {0, 0};
  m_angle = m_height = 0;
  m_wrapRasterize = true;
  m_shapeFont = false;
  m_runWidth = 1;
}

void CGtext::setFromPoint(const double point[2], double angle, double height) {
  resetItem();
  m_insPnt = {point[0], point[1]};
  m_angle = angle;
  m_height = height;
  // UcsToPixel converts in place, so it gets a copy and m_insPnt keeps the drawing coordinates.
  double p[2] = {point[0], point[1]};
  UcsToPixel(p);
  m_insPntPix = {p[0], p[1]};
}

void CGtext::setItemExtents(const host::Extents3d &extents) {
  m_extents = extents;
  double lo[2] = {extents.min.x, extents.min.y}, hi[2] = {extents.max.x, extents.max.y};
  UcsToPixelCopy(lo);
  UcsToPixelCopy(hi);
  // The drawing's lower edge may land on the larger pixel y; bottom 80 and top 20 become min 20
  // and max 80. Only y is put in order, as the text commands refuse a rotated image before they
  // fill an item.
  if (lo[1] > hi[1]) std::swap(lo[1], hi[1]);
  m_extentsScreen.min = {lo[0], lo[1], 0};
  m_extentsScreen.max = {hi[0], hi[1], 0};
  m_extentsScreen.valid = true;
}

// The flag is only ever raised here, so resetItem must have cleared it first. A style the drawing
// does not have leaves it off.
void CGtext::readStyleFont(const std::string &style) {
  host::Database *db = WorkingDatabase();
  if (db == nullptr || !db->hasRecord(host::TableKind::Style, style)) return;
  if (!host::textStyleFace(*db, style).trueType) m_shapeFont = true;
}

void CGtext::computeTextCorners(const host::TextData &text, const host::Extents3d &e) {
  // Folding makes 180 degrees count as level and 270 as upright. Snapping returns exact multiples
  // of the step, which is what lets the next line compare with ==. A text turned by 1 degree is
  // 0.2 of a step, snaps to 0 and takes its plain box as frame.
  const double snapped = SnapAngleToFiveDegrees(FoldTextAngle(m_angle));
  if (snapped == 0 || snapped == kPi / 2) {
    m_corners[0] = {e.min.x, e.min.y}, m_corners[1] = {e.max.x, e.min.y};
    m_corners[2] = {e.max.x, e.max.y}, m_corners[3] = {e.min.x, e.max.y};
    return;
  }
  // A slanted text gets a strip along its own direction, centred on the box. Half its length is
  // half the box's diagonal, so it reaches at least as far as the text, and its height is the text
  // height plus 15 percent. A flat box of 30 by 40 with height 10 gives l = 25 and h = 5.75, a
  // strip 50 long and 11.5 high.
  const double r = text.rotation;
  const VyrPoint c{(e.min.x + e.max.x) / 2, (e.min.y + e.max.y) / 2};
  const double l = std::hypot(std::hypot(e.max.x - e.min.x, e.max.y - e.min.y), e.max.z - e.min.z) / 2;
  const double h = 1.15 * text.height / 2;
  const VyrPoint left = polar(c, r, -l), right = polar(c, r, l);
  m_corners[0] = polar(left, r + kPi / 2, -h), m_corners[1] = polar(right, r + kPi / 2, -h);
  m_corners[2] = polar(right, r + kPi / 2, h), m_corners[3] = polar(left, r + kPi / 2, h);
}

void CGtext::computeMTextCorners(const host::MTextData &mtext, const host::Extents3d &e) {
  const double r = mtextAngle(mtext);
  VyrPoint c{(e.min.x + e.max.x) / 2, (e.min.y + e.max.y) / 2};
  host::MTextMetrics metrics;
  host::Database *db = WorkingDatabase();
  // Without a measurement the height of the box stands in for the height of the laid-out lines.
  double ah = db && host::measureMText(*db, mtext, &metrics) ? metrics.actualHeight : e.max.y - e.min.y;
  double w = mtext.width;
  if (w <= 0) w = std::fabs(e.max.x - e.min.x);
  // The frame takes the larger of the defined width and the width the lines really fill, since a
  // long word can run past the defined width.
  double l = w;
  if (metrics.actualWidth > l) l = metrics.actualWidth;
  // The host's multiline texts have neither borders nor columns.
  if (l != w) {
    m_useCorners = true;
    // The wider frame must grow away from the attached side. With w = 10 and l = 14, s starts at
    // -2. A left attachment (1, 4, 7) turns it to 2, so the left edge stays at 5 before the old
    // centre; a right one (3, 6, 9) keeps -2 and holds the right edge; a centred one grows both
    // ways.
    double s = (w - l) / 2;
    const int a = mtext.attachment;
    if (a == 1 || a == 4 || a == 7) s = -s;
    else if (a != 3 && a != 6 && a != 9) s = 0;
    if (s != 0) c = polar(c, r, s);
  }
  const VyrPoint left = polar(c, r, -l / 2), right = polar(c, r, l / 2);
  m_corners[0] = polar(left, r + kPi / 2, -ah / 2), m_corners[1] = polar(right, r + kPi / 2, -ah / 2);
  m_corners[2] = polar(right, r + kPi / 2, ah / 2), m_corners[3] = polar(left, r + kPi / 2, ah / 2);
}

// The order inside each branch matters: the angle and the extents are stored before the corners,
// which are computed from them. An entity of another type still answers true, so callers have to
// look at m_kind, as GHTEXT does.
bool CGtext::setFromEntity(host::ObjectId id) {
  resetItem();
  m_kind = -1;
  host::Database *db = WorkingDatabase();
  auto entity = db ? db->open<host::Entity>(id, host::OpenMode::ForRead) : host::Opened<host::Entity>();
  if (!entity) {
    acutPrintf("Error: Can't open Text objects\n");
    return false;
  }
  host::Extents3d extents;
  const bool measured = host::textEntityExtents(*db, entity->data(), &extents);
  if (const auto *text = std::get_if<host::TextData>(&entity->data())) {
    m_height = text->height;
    m_insPnt = {text->position.x, text->position.y};
    m_angle = text->rotation;
    readStyleFont(text->style);
    if (measured) setItemExtents(extents);
    computeTextCorners(*text, m_extents);
    m_kind = 7;
  } else if (const auto *mtext = std::get_if<host::MTextData>(&entity->data())) {
    host::MTextMetrics metrics;
    // For a multiline text this is the height of the whole laid-out block, and the character
    // height only when measuring fails; for a single-line text m_height is the character height.
    m_height = host::measureMText(*db, *mtext, &metrics) ? metrics.actualHeight : mtext->height;
    m_insPnt = {mtext->location.x, mtext->location.y};
    m_angle = mtextAngle(*mtext);
    readStyleFont(mtext->style);
    if (measured) setItemExtents(extents);
    computeMTextCorners(*mtext, m_extents);
    m_kind = 15;
  }
  double p[2] = {m_insPnt.x, m_insPnt.y};
  UcsToPixel(p);
  m_insPntPix = {p[0], p[1]};
  // The id may be that of a text or of a multiline text; the edit and erase methods work through
  // it later.
  m_mtextId = id;
  return true;
}

bool CGtext::createItemMText() {
  host::Database *db = WorkingDatabase();
  if (db == nullptr) return false;
  host::MTextData data;
  data.height = m_height;
  data.style = db->sysVars().getString("TEXTSTYLE");
  if (data.style.empty()) data.style = "STANDARD";
  // Attachment 7 is bottom left, so the typed lines grow upwards from the picked point.
  data.attachment = 7;
  data.location = {m_insPnt.x, m_insPnt.y, 0};
  data.direction = {std::cos(m_angle), std::sin(m_angle), 0};
  std::unique_ptr<host::Entity> entity = newMText(data);
  if (!entity) {
    ReportError(1);
    return false;
  }
  host::ObjectId id;
  const host::Es es = AppendToModelSpace(entity, &id);
  if (es != host::Es::Ok) {
    PrintErrorStatus(static_cast<int>(es), nullptr);
    return false;
  }
  PromptLine(PromptText(kTextEditPrompt));
  if (acedEditMTextInteractive(id, true, false) == 0) {
    EraseObject(id);
    return false;
  }
  host::Extents3d extents;
  if (GetTextEntityExtents(id, &extents)) setItemExtents(extents);
  // Reading the entity back replaces the point, angle and height given by setFromPoint with those
  // the user's editing left, and sets the kind and the id that eraseItemEntity needs.
  return setFromEntity(id);
}

bool CGtext::editItemMText() {
  host::Database *db = WorkingDatabase();
  auto entity = db ? db->open<host::Entity>(m_mtextId, host::OpenMode::ForRead) : host::Opened<host::Entity>();
  if (!entity || !std::holds_alternative<host::MTextData>(entity->data())) {
    acutPrintf("Error: Can't open MText object\n");
    return false;
  }
  // The entity was opened just to check its type, and is closed before the editor works on it by
  // id.
  entity.close();
  PromptLine(PromptText(kTextEditPrompt));
  if (acedEditMTextInteractive(m_mtextId, true, false) == 0) return false;
  host::Extents3d extents;
  if (GetTextEntityExtents(m_mtextId, &extents)) setItemExtents(extents);
  return true;
}

// A single-line text is edited through a temporary multiline text laid over it: the original is
// hidden, the copy is edited, its string is carried back, then the copy is erased and the original
// shown again.
bool CGtext::editItemText() {
  host::Database *db = WorkingDatabase();
  if (db == nullptr) return false;
  host::MTextData data;
  std::unique_ptr<host::Entity> mtext;
  {
    auto text = db->open<host::Entity>(m_mtextId, host::OpenMode::ForWrite);
    const auto *t = text ? std::get_if<host::TextData>(&text->data()) : nullptr;
    if (t == nullptr) {
      acutPrintf("Error: Can't open Text object\n");
      return false;
    }
    TextToMText(*t, &data);
    // The copy is made before the original is hidden, so a failure here leaves the text visible.
    mtext = newMText(data);
    if (!mtext) {
      ReportError(1);
      return false;
    }
    mtext->setLayer(text->layer());
    text->setVisible(false);
  }
  host::ObjectId mtextId;
  const host::Es es = AppendToModelSpace(mtext, &mtextId);
  // A failed append does not return, because the original is already hidden. The null id counts as
  // not accepted, and the run goes on to the code that shows the text again.
  if (es != host::Es::Ok) PrintErrorStatus(static_cast<int>(es), nullptr);
  PromptLine(PromptText(kTextEditPrompt));
  const bool accepted = mtextId.isNull() ? false : acedEditMTextInteractive(mtextId, true, false) != 0;
  std::string contents;
  if (accepted) {
    auto m = db->open<host::Entity>(mtextId, host::OpenMode::ForRead);
    if (const auto *md = m ? std::get_if<host::MTextData>(&m->data()) : nullptr) contents = md->contents;
  }
  // The first handle ended with its block, so the text can be opened for writing again here. The
  // string was taken from the copy beforehand, as the copy is erased below.
  auto text = db->open<host::Entity>(m_mtextId, host::OpenMode::ForWrite);
  host::EntityData *edit = text ? text->editData() : nullptr;
  auto *t = edit ? std::get_if<host::TextData>(edit) : nullptr;
  if (t == nullptr) {
    acutPrintf("Error: Can't open Text object and it is currently invisible\n");
    if (!mtextId.isNull()) EraseObject(mtextId);
    return false;
  }
  if (accepted) {
    t->text = contents;
    host::Extents3d extents;
    // The measurement reads the edited data, so the box already fits the new string.
    if (host::textEntityExtents(*db, *edit, &extents)) setItemExtents(extents);
  }
  if (!mtextId.isNull()) EraseObject(mtextId);
  text->setVisible(true);
  return accepted;
}

void CGtext::eraseItemEntity() {
  if (m_mtextId.isNull()) return;
  const host::Es es = EraseObject(m_mtextId);
  if (es != host::Es::Ok) PrintErrorStatus(static_cast<int>(es), " Open entity pointer failed");
}

double FoldTextAngle(double angle) {
  if (angle == 0) return 0;
  // An infinite or NaN angle counts as level, as fmod would otherwise pass NaN on to the caller.
  if (!std::isfinite(angle)) return 0;
  // The angle is brought into 0 to pi by whole and half turns, then mirrored about the upright:
  // 200 degrees becomes 20, and -30 becomes 330, then 150, then 30.
  double a = std::fmod(angle, 2 * kPi);
  while (a < 0) a += 2 * kPi;
  while (a > kPi) a -= kPi;
  return a > kPi / 2 ? kPi - a : a;
}

double SnapAngleToFiveDegrees(double angle) {
  if (std::fabs(angle) < 1e-8) return 0;
  constexpr double step = 0.08726646259971647;
  const double q = angle / step;
  const double n = std::trunc(std::fabs(q));
  // The fraction of a step is cut to whole hundredths, and 29 to 71 leave the angle as it is. So
  // 11 degrees (2.2 steps) goes to 10, 14 (2.8 steps) goes to 15, and 12 (2.4 steps) stays.
  const int f = static_cast<int>(std::fabs(q - std::trunc(q)) * 100);
  if (f < 29) return n * step;
  if (f > 71) return (n + 1) * step;
  return angle;
}

int TextJustifyToAttachment(const host::TextData &text) {
  // Bottom is read as baseline: rows baseline, middle, top.
  static constexpr int table[3][6] = {{7, 8, 9, 7, 5, 7}, {4, 5, 6, 7, 5, 7}, {1, 2, 3, 7, 5, 7}};
  const int v = static_cast<int>(text.vAlign), h = static_cast<int>(text.hAlign);
  if (v < 0 || v > 3 || h < 0 || h > 5) return 1;
  // Vertical values 0 and 1 share the first row, 2 takes the second and 3 the third. Vertical 2
  // with horizontal 1 gives 5, and vertical 3 with horizontal 2 gives 3. The last three columns
  // ignore the vertical value.
  return table[v <= 1 ? 0 : v - 1][h];
}

void TextToMText(const host::TextData &text, host::MTextData *mtext) {
  mtext->height = text.height;
  mtext->normal = text.normal;
  mtext->direction = {std::cos(text.rotation), std::sin(text.rotation), 0};
  mtext->contents = text.text;
  mtext->style = text.style;
  mtext->attachment = TextJustifyToAttachment(text);
  // The text is first measured standing at the origin, so its box corner is the offset to subtract
  // below. If either box cannot be had, it stays at the origin.
  mtext->location = {};
  host::Database *db = WorkingDatabase();
  host::Extents3d textBox, mtextBox;
  if (db == nullptr || !host::textEntityExtents(*db, host::EntityData(text), &textBox) ||
      !host::textEntityExtents(*db, host::EntityData(*mtext), &mtextBox))
    return;
  // With the text's corner at (50, 20) and the copy's at (8, 2), the copy moves to (42, 18). The
  // width is filled in only afterwards, so it plays no part in this measurement.
  mtext->location = {textBox.max.x - mtextBox.max.x, textBox.max.y - mtextBox.max.y, 0};
  if (mtext->width == 0) mtext->width = std::fabs(textBox.max.x - textBox.min.x);
}

int GetTextEntityExtents(host::ObjectId id, host::Extents3d *extents) {
  host::Database *db = WorkingDatabase();
  auto entity = db ? db->open<host::Entity>(id, host::OpenMode::ForRead) : host::Opened<host::Entity>();
  // The entity test comes first, since db may be null when nothing was opened.
  return entity && host::textEntityExtents(*db, entity->data(), extents) ? 1 : 0;
}
