// Jigs: an entity that follows the cursor until the user picks. A jig's
// sampler() asks for one sample with acquirePoint/acquireDist/acquireAngle,
// update() moves its entity to the sample, entity() is what is shown.
//
// Headless, drag() takes its samples from the editor's answers: a cursor move
// "~x,y" (or "~number") is one sample that is shown and the drag goes on; a
// plain point or number is the last sample and ends the drag; Enter, ^C, the
// end of the script and keywords end it with their status. Acquired points
// are world points (typed ones are UCS and converted), as on the platform;
// distances and angles from a point are measured in the UCS xy plane from
// the base, or from the last point when there is none. Each shown entity is
// logged as a JigFrame followed by its JigVector events.
#pragma once

#include "host/core/geom.h"
#include "host/input/transient.h"

#include <string>
#include <vector>

namespace host {

class Editor;

// Something a jig can show: its outline as vectors (UCS).
class JigEntity {
public:
  virtual ~JigEntity() = default;
  virtual void vectors(std::vector<GrVector> &out) const = 0;
};

class Jig {
public:
  enum DragStatus {
    kModeless = -17,
    kNoChange = -6,
    kCancel = -4,
    kOther = -3, // arbitrary text, when kAcceptOtherInputString is set
    kNull = -1,  // Enter
    kNormal = 0,
    kKW1 = 1, // keyword n of the keyword list is kKW1 + n - 1
    kKW2, kKW3, kKW4, kKW5, kKW6, kKW7, kKW8, kKW9,
  };

  enum UserInputControls {
    kGovernedByOrthoMode = 0x1,
    kNullResponseAccepted = 0x2,
    kDontEchoCancelForCtrlC = 0x4,
    kDontUpdateLastPoint = 0x8,
    kNoDwgLimitsChecking = 0x10,
    kNoZeroResponseAccepted = 0x20,
    kNoNegativeResponseAccepted = 0x40,
    kAccept3dCoordinates = 0x80,
    kAcceptMouseUpAsPoint = 0x100,
    kAnyBlankTerminatesInput = 0x200,
    kInitialBlankTerminatesInput = 0x400,
    kAcceptOtherInputString = 0x800,
  };

  virtual ~Jig() = default;

  virtual DragStatus sampler() = 0;
  virtual bool update() = 0;
  virtual const JigEntity *entity() const = 0;

  // Runs the drag on the editor's answers; returns how it ended. The entity
  // is shown as transient graphics while it runs and removed afterwards.
  DragStatus drag(Editor &editor);

  void setDispPrompt(std::string prompt) { prompt_ = std::move(prompt); }
  const std::string &dispPrompt() const { return prompt_; }
  // The platform's keyword list syntax (see Editor::initGet).
  void setKeywordList(std::string keywords) { keywords_ = std::move(keywords); }
  const std::string &keywordList() const { return keywords_; }
  void setUserInputControls(int controls) { controls_ = controls; }
  int userInputControls() const { return controls_; }
  void setSpecialCursorType(int type) { cursor_ = type; }
  int specialCursorType() const { return cursor_; }
  // The text of the last kOther answer.
  const std::string &otherInput() const { return other_; }

protected:
  // Only valid inside sampler() during drag().
  DragStatus acquirePoint(Point3d &point);
  DragStatus acquirePoint(Point3d &point, const Point3d &base);
  DragStatus acquireDist(double &distance);
  DragStatus acquireDist(double &distance, const Point3d &base);
  DragStatus acquireAngle(double &angle);
  DragStatus acquireAngle(double &angle, const Point3d &base);

private:
  enum class Want { Point, Dist, Angle };
  DragStatus acquire(Want want, const Point3d *base, Point3d *point, double *value);
  void show();

  Editor *editor_ = nullptr;
  std::string prompt_;
  std::string keywords_;
  std::string other_;
  int controls_ = 0;
  int cursor_ = 0;
  bool lastSample_ = false; // the sample just taken ends the drag
  bool acquired_ = false;   // sampler() asked for a sample
};

} // namespace host
