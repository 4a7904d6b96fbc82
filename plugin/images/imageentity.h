// Image definitions and image entities of the drawing: attaching a file as a
// definition (unique name in the image dictionary) and an entity scaled from
// the file's resolution, the reactor objects linking them, the files attached
// when a drawing starts, the pick definition and pick image that show the
// selection over the active image, the reactor that follows the active image
// entity, and small operations on definitions.
//
// Statuses are the host database's (host::Es as int, 0 success) unless a
// result is described as 1 / 0. The status numbers this layer makes itself:
// kImageStatusNotFound (the file is not there or does not load),
// kImageStatusNoName (no unique name left), kImageStatusNoObject (an object
// could not be made), kImageStatusNoDatabase (no working drawing).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/db/object.h"
#include "host/db/objectid.h"
#include "host/db/pixels.h"

namespace host {
class Database;
class Entity;
}

inline constexpr int kImageStatusNotFound = 3;
inline constexpr int kImageStatusNoName = 14;
inline constexpr int kImageStatusNoObject = 15;
inline constexpr int kImageStatusNoEntity = 20;
inline constexpr int kImageStatusNoDatabase = 124;

// Longest path a handed-over or attached file may have (bytes).
inline constexpr size_t kMaxImagePathLength = 1024;

// Creating definitions and entities. `name` is the suggested dictionary
// name in, the name used out.
int CreateImageDefAndEntity(std::string &name, const std::string &path, const double insertion[2], double scaleX,
                            double scaleY, double rotation, double secondAngle, int colorIndex, int keepColor,
                            int drawingInInches, host::ObjectId *entityId, const std::string &layerName);
int CreateImageDef(std::string &name, const std::string &path, host::ObjectId *defId, int *width, int *height,
                   int *units, double resolution[2]);
void MakeDefNameFromFile(std::string &name, const std::string &path);
int SetRasterUserScale(int units);
int CreateImageEntity(host::ObjectId *entityId, host::ObjectId defId, int width, int height, int units,
                      double resolutionX, double resolutionY, double insertion[2], double scaleX, double scaleY,
                      double rotation, int colorIndex, int keepColor, int drawingInInches,
                      const std::string &layerName);
int AppendToSpace(std::unique_ptr<host::Entity> entity, host::ObjectId *id = nullptr);
int AttachDefReactor(host::ObjectId defId, host::ObjectId entityId, host::ObjectId *reactorId);
// Dots per unit of a definition's resolution (units code, millimetres per
// pixel on one axis).
double ResolutionToDpi(int units, double mmPerPixel);
// Pixels per drawing unit of an image at scale 1: its dots per inch, per
// millimetre in a drawing in millimetres when the file gives inches.
double NaturalPixelsPerUnit(int units, double mmPerPixel, int drawingInInches);

// Files attached when a drawing starts.
int AttachLauncherImages();
// nameBuffer and extBuffer are the settings' fileName and defaultExt fields
// (their sizes given); extensions the list of ".ext" tried in order.
int AttachDrawingNamedImage(char *nameBuffer, size_t nameSize, char *extBuffer, size_t extSize,
                            const std::vector<std::string> &extensions);
int AttachImageFile(const std::string &path, const std::string &layerName);

// Pick definition, pick image and the objects behind them.
int CreatePickDef();
int CreateBlankBitonalImage(std::shared_ptr<host::PixelBuffer> *out, int width, int height);
int CreateBlankImageLike(std::shared_ptr<host::PixelBuffer> *out, host::ObjectId defId, double resolution[2],
                         int *units);
int CreatePickImage(int colorIndex);
void RemovePickImage();
int CreatePickImageEntity(host::ObjectId *entityId, host::ObjectId pickDefId);
int CopyImageAttributes(host::ObjectId pickImageId, host::ObjectId mainImageId, int colorIndex);
int RemoveDefReactor(host::ObjectId defId, host::ObjectId reactorId);
int EraseDbObject(host::ObjectId id);
int TouchDefImage(host::ObjectId defId);
// The reactor object of the current pick image (null when there is none).
host::ObjectId PickReactorId();

// The dictionary "GcImageDef_DICT" of the named-object dictionary, holding
// the pick definition under "GcImage_KEY".
class GcDefDictionary {
public:
  virtual ~GcDefDictionary() = default;
  bool StoreObject(std::unique_ptr<host::DbObject> object, host::ObjectId *id);
  bool RemoveEntry(host::ObjectId id);
  bool RemovePickKey();
};
inline constexpr const char *kGcImageDefDict = "GcImageDef_DICT";
inline constexpr const char *kGcImageKey = "GcImage_KEY";

// The reactor on the active image entity.
class GcImageReactor : public host::ObjectReactor {
public:
  ~GcImageReactor() override;
  int AttachTo(host::ObjectId id);
  void Detach();
  host::ObjectId WatchedId() const { return watched_; }
  int State() const { return state_; }

  void cancelled(const host::DbObject &) override;
  void erased(const host::DbObject &, bool erasing) override;
  void goodbye(const host::DbObject &) override;
  void objectClosed(host::ObjectId) override;
  void modifiedGraphics(const host::DbObject &) override;

private:
  host::ObjectId watched_;
  // The drawing of the watched entity: another one may be current when the
  // reactor is detached (a document switch resets the editor).
  host::Database *db_ = nullptr;
  int state_ = 0; // 0 nothing, 1 graphics modified, 2 being erased, 3 being unerased
};

int AttachImageReactor(host::ObjectId entityId);
int ReleaseImageReactor();
int ForgetImageReactor();
// The reactor instance (null when there is none).
GcImageReactor *ImageReactor();

// Definition-reactor notification of the working drawing off for the life
// of the guard, back on at every exit.
class DefReactorsOff {
public:
  DefReactorsOff();
  ~DefReactorsOff();
  DefReactorsOff(const DefReactorsOff &) = delete;
  DefReactorsOff &operator=(const DefReactorsOff &) = delete;

private:
  host::Database *db_;
};
