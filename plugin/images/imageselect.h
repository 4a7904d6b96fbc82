// Finding the images a user may work on: the attachable image entities of
// the drawing (an image of a loaded definition, linked to it, not erased, on
// an unlocked layer, in model space), counted by kind, the selection object
// that chooses one, and picking one from the pick-first set or in the
// drawing; the image list of the colour dialog library; the image
// information listing.
#pragma once

#include <vector>

#include "dialogs/colorlib/colorlib.h"
#include "host/db/objectid.h"

// Chooses one attachable image: the only one of the kinds asked, else the
// image list, else a pick of an image of those kinds.
class CZevSelectObject {
public:
  CZevSelectObject();
  virtual ~CZevSelectObject();
  CZevSelectObject(const CZevSelectObject &) = delete;
  CZevSelectObject &operator=(const CZevSelectObject &) = delete;

  void Reset();
  // Counts the images by kind, one candidate (the last entity) per
  // definition; 1 when any image was counted.
  int Fill();
  // 1 with selectedId set, 0 when nothing was chosen.
  int SelectImage();

  int selectionMode; // 1 bitonal images, 2 colour images, 3 both
  int loadedOnly;
  int walkFilter;
  int useList;
  int bitonalCount;
  int colorCount;
  host::ObjectId selectedId;
  std::vector<host::ObjectId> bitonalIds;
  std::vector<host::ObjectId> colorIds;
};

// The attachable images of all loaded definitions; 0 only when the image
// dictionary does not open (a drawing without one counts 0).
int CountImages(int *count);

// The attachable entities of one definition: their number, the last one.
int CountAttachableImages(host::ObjectId defId, host::ObjectId *last);
// The same entities in the definition's reactor order; reportOthers says
// on the command line that an image outside model space is left out.
std::vector<host::ObjectId> AttachableImageEntities(host::ObjectId defId, bool reportOthers);
// Both counts and the last attachable entity of each kind; 1 when any image
// was counted.
int CountImagesByKind(host::ObjectId *bitonalId, host::ObjectId *colorId, int *bitonalCount, int *colorCount);
// With preferBitonal and exactly one bitonal image, that one; with
// preferBitonal and any bitonal image, no more; otherwise exactly one colour
// image. The result is CountImagesByKind's.
int FindSingleImage(host::ObjectId *id, int preferBitonal, int *bitonalCount, int *colorCount);
// The image list: 0 when cancelled, 1 otherwise, the id set only when a row
// was chosen (none: the caller picks in the drawing).
int ChooseImage(host::ObjectId *id, int filter, int allEntities);
// Fills the list with the attachable images of the request's filter (1
// bitonal, 2 colour, 3 both), every entity or (allEntities 0) the first of
// each definition; 0 when the drawing has no image definitions.
int FillImageList(ImageSelectRequest *request, ColorLibList *list);
// A pick of an entity of the kind (DXF name; null: any), or of an image
// that is bitonal (1) or colour (0); a pick-first set of exactly one image
// that passes the same test is taken without asking. 0 when cancelled.
int PickEntityOfClass(host::ObjectId *id, const char *prompt, const char *kind);
int PickImageOfKind(host::ObjectId *id, const char *prompt, int bitonal);
// A pick of a text or multiline text, without the pick-first set.
int PickTextEntity(host::ObjectId *id, const char *prompt);

// The information listing of every image definition; 0 when the image
// dictionary is missing or empty.
int ListImages();
