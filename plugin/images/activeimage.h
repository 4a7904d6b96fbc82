// The active image: the one image entity the raster editor works on, the
// definition holding its pixels, the temporary pick image over it, the entity
// the display callbacks paint (the target), and the transforms between pixel
// coordinates of the active image and drawing coordinates.
//
// Pixel coordinates: (0, 0) is the top-left corner of the image, x along a
// row to the right, y down the columns; pixel (i, j) covers [i, i+1) x
// [j, j+1). Drawing coordinates are the world coordinates of model space.
#pragma once

#include "host/core/geom.h"
#include "host/db/objectid.h"

// The one record of the active image, reached through GetZevState.
class CZevState {
public:
  CZevState();
  virtual ~CZevState();
  CZevState(const CZevState &) = delete;
  CZevState &operator=(const CZevState &) = delete;

  host::ObjectId GetImageId() const { return imageId_; }
  host::ObjectId GetImageDefId() const { return imageDefId_; }
  host::ObjectId GetPickImageId() const { return pickImageId_; }
  host::ObjectId GetPickDefId() const { return pickDefId_; }
  host::ObjectId GetTargetId() const { return targetId_; }
  host::ObjectId GetSaveDefId() const { return saveDefId_; }
  // 1: the active image is the target; 2: the pick image is.
  int GetMode() const { return mode_; }

  void SetImageId(host::ObjectId id) { imageId_ = id; }
  void SetPickImageId(host::ObjectId id) { pickImageId_ = id; }
  void SetPickDefId(host::ObjectId id) { pickDefId_ = id; }
  void SetTargetId(host::ObjectId id) { targetId_ = id; }
  void SetMode(int mode) { mode_ = mode; }
  void SetSaveDefId(host::ObjectId id) { saveDefId_ = id; }

  // Copies the image entity's definition id into the definition id: 1, or 0
  // with a line printed when no image is set or it does not open.
  int UpdateDefFromImage();
  // Every id null, mode 1.
  void Reset();

private:
  host::ObjectId imageId_;
  host::ObjectId imageDefId_;
  host::ObjectId pickImageId_;
  host::ObjectId pickDefId_;
  host::ObjectId targetId_;
  host::ObjectId saveDefId_;
  int mode_ = 1;
};

CZevState &GetZevState();
void ResetZevState();

// Activation and queries: 1 true / success, 0 false / failure.
int SetActiveImage(host::ObjectId id);
int IsDrawingAvailable();
int IsImageActive();
int ZevIsDefLoaded();
int IsActiveImageClipped(int *flag);
int UpdateActiveImageEntity();
void ZevReportError(int code, const char *name, int alert);
// Prepares the state for the image just set with SetActiveImage; the
// outputs are the definition's dots per unit on x and y and its size in
// pixels (the last three are not used and may be null).
int ZevInitializeImageState(int alert, double *dpiX, double *dpiY, int *width, int *height, int *unused1 = nullptr,
                            int *unused2 = nullptr, int *unused3 = nullptr);
int ZevImageChangedSize(int rows, int columns);
int ZevModifyImageEntity(const double origin[2], const double scale[2], double rotation);
int ZevTouchImage();
int ZevRefreshImage();
int ZevResetState();
int ZevReleaseState();
void ZevActiveImageModified();
void ZevActiveImageErased();

// Choosing an image; the chosen entity goes to *id.
int IsImageBitonal(int *flag, host::ObjectId imageId);
int ChooseImageToActivate(int useDialog, host::ObjectId *id);
int ChooseColorImage(int useDialog, host::ObjectId *id, int *count);
int ChooseImageToSave(int useDialog, host::ObjectId *id);
int EnsureBitonalImage(int useDialog, host::ObjectId imageId, int refuse);

// Transforms of the active image (identities until an image is active; a
// failed computation keeps the last ones).
int ComputeImageTransforms(host::ObjectId imageId);
int InitImageCoordinates();
double GetImageRotation();
bool IsImageRotated();
// Pixels per drawing unit.
double GetImageScale();
// Convert point[0], point[1] in place (z, if any, is left alone).
void PixelToModel(double *point);
void PixelToModel2(double *point);
void ModelToPixel(double *point);
// The pixel-to-model and model-to-pixel matrices, origin and scale vector
// the conversions use.
const host::Matrix3d &ImagePixelToModelMatrix();
const host::Matrix3d &ImageModelToPixelMatrix();
host::Point3d GetImageOrigin();
host::Vector3d GetImageScaleVector();
