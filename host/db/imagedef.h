// Raster image support objects: the raster-variables object, image
// definitions in the image dictionary, and the reactor objects that link each
// image entity to its definition.
// A definition names its source file and, when loaded, holds the pixels as a
// shared buffer (pixels.h) so that copies kept by undo share them instead of
// copying an A0 scan. The definition's reactors count the entities using it.
#pragma once

#include "host/core/geom.h"
#include "host/db/object.h"
#include "host/db/pixels.h"

#include <memory>
#include <string>

namespace host {


class RasterVariables : public DbObject {
public:
  RasterVariables() = default;
  const char *kindName() const override { return "RASTERVARIABLES"; }
  std::unique_ptr<DbObject> clone() const override { return std::unique_ptr<DbObject>(new RasterVariables(*this)); }
  bool sameState(const DbObject &other) const override;
  int frame = 1;         // 0 frames off, 1 on
  int quality = 1;       // 0 draft, 1 high
  ResolutionUnit units = ResolutionUnit::Millimetre;

private:
  RasterVariables(const RasterVariables &) = default;
};

class ImageDef : public DbObject {
public:
  ImageDef() = default;
  const char *kindName() const override { return "IMAGEDEF"; }
  std::unique_ptr<DbObject> clone() const override { return std::unique_ptr<DbObject>(new ImageDef(*this)); }
  bool sameState(const DbObject &other) const override;

  std::string sourceFile;  // as given (may be relative)
  std::string activeFile;  // where it was found
  int widthPx = 0, heightPx = 0;
  double resolutionX = 0, resolutionY = 0; // pixel size in `resolutionUnits`; 0 unknown
  ResolutionUnit resolutionUnits = ResolutionUnit::None;
  bool modified = false;   // pixels changed since loaded

  bool isLoaded() const { return pixels_ != nullptr; }
  const std::shared_ptr<PixelBuffer> &pixels() const { return pixels_; }
  // Loading sets the buffer and the size from it (needs a write open).
  Es setPixels(std::shared_ptr<PixelBuffer> pixels, int widthPx, int heightPx);
  Es unload();

  // Image entities linked to this definition through reactor objects,
  // erased ones not counted.
  int entityCount() const;

  // A reactor object tells the definition of its image's changes.
  void onModified(const DbObject &notifier) override;
  void onErased(const DbObject &notifier, bool erasing) override;

private:
  ImageDef(const ImageDef &) = default;
  std::shared_ptr<PixelBuffer> pixels_;
};

// Links one image entity to its definition: a persistent reactor of the
// entity, owned by it, listed as a persistent reactor of the definition.
// It passes the entity's modifications and erasure on to the definition
// while the database's switch for these reactors is on.
class ImageDefReactor : public DbObject {
public:
  ImageDefReactor() = default;
  const char *kindName() const override { return "IMAGEDEF_REACTOR"; }
  std::unique_ptr<DbObject> clone() const override { return std::unique_ptr<DbObject>(new ImageDefReactor(*this)); }
  bool sameState(const DbObject &other) const override;
  int classVersion = 2;

  void onModified(const DbObject &notifier) override;
  void onErased(const DbObject &notifier, bool erasing) override;

private:
  ImageDefReactor(const ImageDefReactor &) = default;
};

} // namespace host
