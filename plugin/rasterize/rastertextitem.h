// Raster text items: one text or multiline text of the drawing that is to be
// burnt into the active raster, with where it stands, how it is turned, the
// box of the drawing it covers and that box in raster pixels, and the
// switches of its paste; the angle helpers the text commands share; and the
// renderer that burns an item.
#pragma once

#include <string>

#include "host/db/entitydata.h"
#include "host/db/extents.h"
#include "host/db/objectid.h"
#include "host/render/textrender.h"

struct VyrPoint {
  double x, y;
};

class CGtext {
public:
  CGtext();
  virtual ~CGtext();

  // Position, pixel position, angle and height to 0; wrap on, shape font
  // off, run width 1. Kind, corners, entity and boxes stay.
  void resetItem();
  void setFromPoint(const double point[2], double angle, double height);
  // Fills the item from a text (kind 7) or multiline text (15); another
  // entity leaves the kind -1. False only when the entity does not open.
  bool setFromEntity(host::ObjectId id);
  void setItemExtents(const host::Extents3d &extents);
  // A new empty multiline text at the item's point, typed in by the user;
  // false when it could not be made or the user cancelled (then it is gone).
  bool createItemMText();
  // The item's multiline text or text edited in place; true when accepted.
  bool editItemMText();
  bool editItemText();
  void eraseItemEntity();

  VyrPoint m_insPnt;
  VyrPoint m_insPntPix;
  double m_angle;
  double m_height;
  int m_kind;
  VyrPoint m_corners[4]; // lower left, lower right, upper right, upper left
  bool m_useCorners;
  bool m_wrapRasterize;
  bool m_shapeFont;
  int m_runWidth;
  host::ObjectId m_mtextId;
  host::Extents3d m_extents;
  host::Extents3d m_extentsScreen;

private:
  void readStyleFont(const std::string &style);
  void computeTextCorners(const host::TextData &text, const host::Extents3d &extents);
  void computeMTextCorners(const host::MTextData &mtext, const host::Extents3d &extents);
};

// The angle folded into [0, pi/2]: upside-down and mirrored text alike.
double FoldTextAngle(double angle);
// An angle of 0 or more snapped to the nearest multiple of 5 degrees when it
// lies within 0.29 of a step below or 0.28 above one.
double SnapAngleToFiveDegrees(double angle);
// The multiline attachment (1 top left ... 9 bottom right) of a text's
// justification.
int TextJustifyToAttachment(const host::TextData &text);
// A multiline text standing where the text stands, with its height, turn,
// string, style and justification; its box's top right corner on the text's.
void TextToMText(const host::TextData &text, host::MTextData *mtext);
// A text kind's extents as the text renderer lays it out; 0 when it has none.
int GetTextEntityExtents(host::ObjectId id, host::Extents3d *extents);

// An item's text drawn off screen and where its runs go in the raster.
struct TextPicture {
  host::RgbaImage image;
  host::Rgba background;
  int c0 = 0, r0 = 0, runWidth = 1;
  bool wrap = true;
};

// Results of RenderTextToRasterStatus and MakeTextPicture.
inline constexpr int kTextRendered = 1, kTextNotRendered = 0, kTextOutsideRaster = -1;
// Renders the item off screen and pastes its pixels into the raster: 1 when
// pasted, 0 when not (reported here).
int RenderTextToRaster(CGtext &item);
// The same telling a text whose box misses the raster (-1, silent) from a
// failure (0).
int RenderTextToRasterStatus(CGtext &item);
// The two halves of the rendering, for a caller that must change the raster
// between them only once the picture is had: the picture (1, else 0 or -1
// as above, nothing changed), then its runs pasted (1; 0 when a run failed,
// reported, the paste taken back). With eraseSelection the paste's own
// bracket first erases the picked selection, and a paste that fails takes
// the erase back too (always bracketed then).
int MakeTextPicture(CGtext &item, TextPicture *picture);
int PasteTextPicture(const TextPicture &picture, bool eraseSelection = false);
