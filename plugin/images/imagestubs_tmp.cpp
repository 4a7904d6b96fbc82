// Placeholder bodies of the image services while they are being written.
#include "plugin/images/activeimage.h"
#include "plugin/images/imageentity.h"

#include "host/db/entity.h"

// Answers the image services' calls with fixed results and opens neither a database nor an image.
// Only the shared state does real work: GetZevState hands out one object and ResetZevState puts it
// back to its starting values. The return codes follow two conventions: from CreatePickImageEntity
// and AttachDefReactor a nonzero value means failure, while from CreatePickDef and
// CopyImageAttributes 0 does. Apart from IsImageBitonal nothing here writes through a pointer
// argument, so an out-parameter keeps what the caller put there.
CZevState::CZevState() = default;
CZevState::~CZevState() = default;
int CZevState::UpdateDefFromImage() { return 0; }
// Mode 1 belongs to the state without a pick image, the same value RemovePickImage sets;
// CreatePickImage switches to 2.
void CZevState::Reset() { imageId_ = imageDefId_ = pickImageId_ = pickDefId_ = targetId_ = saveDefId_ = {}; mode_ = 1; }
// Built on the first call and shared by reference from then on; a caller that copies the result
// changes only its copy.
CZevState &GetZevState() { static CZevState s; return s; }
void ResetZevState() { GetZevState().Reset(); }
int SetActiveImage(host::ObjectId) { return 0; }
int IsDrawingAvailable() { return 0; }
int IsImageActive() { return 0; }
int ZevIsDefLoaded() { return 0; }
int IsActiveImageClipped(int *) { return 0; }
int UpdateActiveImageEntity() { return 0; }
void ZevReportError(int, const char *, int) {}
int ZevInitializeImageState(int, double *, double *, int *, int *, int *, int *, int *) { return 0; }
int ZevImageChangedSize(int, int) { return 0; }
int ZevModifyImageEntity(const double[2], const double[2], double) { return 0; }
int ZevTouchImage() { return 0; }
int ZevRefreshImage() { return 0; }
// Reports 1 without clearing anything; the ids are cleared through ResetZevState.
int ZevResetState() { return 1; }
int ZevReleaseState() { return 1; }
void ZevActiveImageModified() {}
void ZevActiveImageErased() {}
// The flag is written without a null test, so it must point to an int.
int IsImageBitonal(int *flag, host::ObjectId) { *flag = 0; return 0; }
int ChooseImageToActivate(int, host::ObjectId *) { return 0; }
int ChooseColorImage(int, host::ObjectId *, int *) { return 0; }
int ChooseImageToSave(int, host::ObjectId *) { return 0; }
int EnsureBitonalImage(int, host::ObjectId, int) { return 0; }
int ComputeImageTransforms(host::ObjectId) { return 0; }
int InitImageCoordinates() { return 0; }
double GetImageRotation() { return 0; }
bool IsImageRotated() { return false; }
double GetImageScale() { return 1; }
// The point is converted in place, so doing nothing returns it unchanged: (10, 20) stays (10, 20),
// in keeping with scale 1 and rotation 0.
void PixelToModel(double *) {}
void PixelToModel2(double *) {}
void ModelToPixel(double *) {}
// Both matrix getters return a reference to this object, so it has to outlive their calls.
static host::Matrix3d identity;
const host::Matrix3d &ImagePixelToModelMatrix() { return identity; }
const host::Matrix3d &ImageModelToPixelMatrix() { return identity; }
host::Point3d GetImageOrigin() { return {}; }
host::Vector3d GetImageScaleVector() { return {1, 1, 0}; }

int CreateImageDefAndEntity(std::string &, const std::string &, const double[2], double, double, double, double, int,
                            int, int, host::ObjectId *, const std::string &) { return 0; }
int CreateImageDef(std::string &, const std::string &, host::ObjectId *, int *, int *, int *, double[2]) { return 3; }
void MakeDefNameFromFile(std::string &, const std::string &) {}
int SetRasterUserScale(int) { return 0; }
int CreateImageEntity(host::ObjectId *, host::ObjectId, int, int, int, double, double, double[2], double, double,
                      double, int, int, int, const std::string &) { return 20; }
// The entity is taken by value and destroyed with the argument, and the id is not set.
int AppendToSpace(std::unique_ptr<host::Entity>, host::ObjectId *) { return 124; }
int AttachDefReactor(host::ObjectId, host::ObjectId, host::ObjectId *) { return 15; }
double ResolutionToDpi(int, double) { return 300; }
int AttachLauncherImages() { return 0; }
int AttachDrawingNamedImage(std::string &, std::string &, const char *const *) { return 0; }
int AttachImageFile(const std::string &, const std::string &) { return 0; }
int CreatePickDef() { return 0; }
int CreateBlankBitonalImage(std::shared_ptr<host::PixelBuffer> *, int, int) { return 0; }
int CreateBlankImageLike(std::shared_ptr<host::PixelBuffer> *, host::ObjectId, double[2], int *) { return 0; }
int CreatePickImage(int) { return 0; }
void RemovePickImage() {}
int CreatePickImageEntity(host::ObjectId *, host::ObjectId) { return 20; }
int CopyImageAttributes(host::ObjectId, host::ObjectId, int) { return 0; }
int RemoveDefReactor(host::ObjectId, host::ObjectId) { return 0; }
int EraseDbObject(host::ObjectId) { return 0; }
int TouchDefImage(host::ObjectId) { return 0; }
host::ObjectId PickReactorId() { return {}; }
// The object passed in is destroyed here too; CreatePickDef gives up on false.
bool GcDefDictionary::StoreObject(std::unique_ptr<host::DbObject>, host::ObjectId *) { return false; }
bool GcDefDictionary::RemoveEntry(host::ObjectId) { return false; }
// True tells CreatePickDef that the key is free, which also holds when there was nothing to
// remove.
bool GcDefDictionary::RemovePickKey() { return true; }
GcImageReactor::~GcImageReactor() = default;
int GcImageReactor::AttachTo(host::ObjectId) { return 0; }
void GcImageReactor::Detach() {}
void GcImageReactor::cancelled(const host::DbObject &) {}
void GcImageReactor::erased(const host::DbObject &, bool) {}
void GcImageReactor::goodbye(const host::DbObject &) {}
void GcImageReactor::objectClosed(host::ObjectId) {}
void GcImageReactor::modifiedGraphics(const host::DbObject &) {}
int AttachImageReactor(host::ObjectId) { return 0; }
int ReleaseImageReactor() { return 1; }
int ForgetImageReactor() { return 1; }
// With no reactor the answer is null, so the result needs a test before use.
GcImageReactor *ImageReactor() { return nullptr; }
DefReactorsOff::DefReactorsOff() : db_(nullptr) {}
DefReactorsOff::~DefReactorsOff() {}
